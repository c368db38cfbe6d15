/*
 * Turns prefab JSON into a tree of game objects in three passes. Expand inlines nested prefabs and
 * merges their overrides into one plain JSON tree, BuildNode creates objects and components from
 * that tree, and ResolveRefs fills in references once all objects exist. Errors are thrown with
 * the file and place they come from, and the public Build methods turn them into a null result and
 * a message. Expanded trees are cached by path and dropped when the generation in Assets changes,
 * so repeated builds skip the first pass.
 */
#include "platform/assets/Prefab.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/assets/Assets.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/core/FieldJson.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

using nlohmann::json;

namespace platform {
namespace {

// Counts prefab files inside prefab files. The outermost file has depth 0, and an instance found
// at depth 16 is refused.
constexpr int kMaxNesting = 16;
// Objects below objects, counted across the prefab files they come from: expanding,
// building, cloning and destroying a tree all recurse per level.
constexpr int kMaxObjectDepth = 64;
// Markers the expansion leaves in the tree: where a prefab file's root is, and where
// each node came from (for error messages).
constexpr const char* kFileRoot = "$fileRoot";
// BuildNode must skip both markers by name, or its unknown key check would reject every expanded
// tree.
constexpr const char* kSource = "$src";

struct PrefabError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets callers go on after a check without a return of their own.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw PrefabError(where + ": " + what);
}

// Escapes a key as JSON Pointer does, so that a slash inside a key is not taken for a level:
// "a/b~c" becomes "a~1b~0c".
std::string Escape(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// ---- Expansion: nested prefabs inlined, overrides merged ------------------------------

json Expand(const json& node, const std::string& file, const std::string& ptr, int depth, int level,
            std::vector<std::string>& stack);

// Walks child names from root and takes the first child that matches each part. Empty parts are
// skipped, so "/A//B" means the same as "A/B" and an empty path gives root itself. The result
// points into the tree and is only good until the arrays around it change.
json* FindNodeByPath(json& root, const std::string& path) {
    json* cur = &root;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos
                                                                          : slash - start);
        start = slash == std::string::npos ? path.size() : slash + 1;
        if (part.empty()) continue;
        json* next = nullptr;
        if (cur->contains("children") && (*cur)["children"].is_array())
            for (json& c : (*cur)["children"])
                if (c.value("name", std::string()) == part) {
                    next = &c;
                    break;
                }
        if (!next) return nullptr;
        cur = next;
    }
    return cur;
}

void MergeTransform(json& target, const json& patch, const std::string& where) {
    if (!patch.is_object()) Fail(where, "\"transform\" must be an object");
    if (!target.contains("transform") || !target["transform"].is_object())
        target["transform"] = json::object();
    // Merges key by key: a patch with only "position" keeps the target's rotation and scale.
    for (auto& [k, v] : patch.items()) target["transform"][k] = v;
}

void ApplyOverride(json& target, const json& ov, const std::string& where) {
    if (!ov.is_object()) Fail(where, "an override must be an object");
    for (auto& [key, value] : ov.items()) {
        std::string at = where + "/" + Escape(key);
        if (key == "active" || key == "tag" || key == "name") {
            target[key] = value;
        } else if (key == "transform") {
            MergeTransform(target, value, at);
        } else if (key == "components") {
            if (!value.is_object()) Fail(at, "override components must map type names to fields");
            if (!target.contains("components")) target["components"] = json::array();
            // Override components are keyed by type, not by index. {"Spin": {"speed": 2}} sets
            // speed on the first Spin and leaves its other fields alone; when the object has no
            // Spin, one is added with just these fields. With two components of one type, only the
            // first can be reached.
            for (auto& [type, fields] : value.items()) {
                if (!fields.is_object()) Fail(at + "/" + Escape(type), "fields must be an object");
                json* comp = nullptr;
                for (json& c : target["components"])
                    if (c.is_object() && c.value("type", std::string()) == type) {
                        comp = &c;
                        break;
                    }
                if (!comp) {
                    json added = fields;
                    added["type"] = type;
                    target["components"].push_back(added);
                } else {
                    for (auto& [f, v] : fields.items()) (*comp)[f] = v;
                }
            }
        } else {
            Fail(at, "unknown override key");
        }
    }
}

// Expands the referenced file first, then lays the instance's own keys over its root. Nothing is
// written to the cached JSON, since Expand returns a fresh copy.
json ExpandInstance(const json& node, const std::string& file, const std::string& ptr, int depth,
                    int level, std::vector<std::string>& stack) {
    const json& ref = node["prefab"];
    if (!ref.is_string()) Fail(file + ptr + "/prefab", "must be a resource path");
    std::string path = ref.get<std::string>();
    if (depth >= kMaxNesting) Fail(file + ptr, "prefabs nested too deeply");
    // The stack holds the files being expanded right now. If A contains B and B contains A, the
    // second A is found here and fails before it is loaded.
    for (const std::string& s : stack)
        if (s == path) Fail(file + ptr, "prefab " + path + " contains itself");
    auto inner = Assets::LoadJsonCached(path);
    if (!inner) Fail(file + ptr + "/prefab", "cannot load prefab " + path);
    stack.push_back(path);
    // The level is passed on unchanged because the instance and the root of its prefab become one
    // object; only the file depth grows.
    json out = Expand(*inner, path, "", depth + 1, level, stack);
    // Popped before the instance's own children are expanded, so one of them may use the same
    // prefab again without counting as a cycle.
    stack.pop_back();
    // Marks where "@" references start for this object and everything below it.
    out[kFileRoot] = true;
    // The json type iterates its keys in alphabetical order, whatever the file says. So "children"
    // and "components" are added before "overrides" runs, and overrides can reach them. "tag" and
    // "transform" come after it and win over an override of the root.
    for (auto& [key, value] : node.items()) {
        std::string at = file + ptr + "/" + Escape(key);
        if (key == "prefab") continue;
        if (key == "name" || key == "tag" || key == "active") {
            out[key] = value;
        } else if (key == "transform") {
            MergeTransform(out, value, at);
        } else if (key == "overrides") {
            // Paths start at the instance's root, and an unknown path is an error, so an override
            // that no longer matches after a prefab edit does not go unnoticed.
            if (!value.is_object()) Fail(at, "must map object paths to overrides");
            for (auto& [opath, ov] : value.items()) {
                json* target = FindNodeByPath(out, opath);
                if (!target) Fail(at + "/" + Escape(opath), "no object at this path in " + path);
                ApplyOverride(*target, ov, at + "/" + Escape(opath));
            }
        } else if (key == "children") {
            // Added children are written in the outer file, so they keep its name and pointer for
            // error messages, and they sit one level deeper than the instance.
            if (!value.is_array()) Fail(at, "must be an array");
            if (!out.contains("children")) out["children"] = json::array();
            for (size_t i = 0; i < value.size(); ++i)
                out["children"].push_back(Expand(value[i], file,
                                                 ptr + "/children/" + std::to_string(i), depth,
                                                 level + 1, stack));
        } else if (key == "components") {
            if (!value.is_array()) Fail(at, "must be an array");
            if (!out.contains("components")) out["components"] = json::array();
            for (const json& c : value) out["components"].push_back(c);
        } else {
            Fail(at, "unknown key in a prefab instance");
        }
    }
    return out;
}

json Expand(const json& node, const std::string& file, const std::string& ptr, int depth, int level,
            std::vector<std::string>& stack) {
    std::string where = file + (ptr.empty() ? "" : ptr);
    if (!node.is_object()) Fail(where.empty() ? file : where, "an object must be a JSON object");
    // Levels 0 to 63 are accepted. Checking before the recursion stops deep input here, ahead of
    // the later passes that recurse over the same tree.
    if (level >= kMaxObjectDepth)
        Fail(file, "objects nested more than " + std::to_string(kMaxObjectDepth) + " deep");
    if (node.contains("prefab")) return ExpandInstance(node, file, ptr, depth, level, stack);
    json out = json::object();
    for (auto& [key, value] : node.items()) {
        if (key == "children") {
            if (!value.is_array()) Fail(file + ptr + "/children", "must be an array");
            json kids = json::array();
            for (size_t i = 0; i < value.size(); ++i)
                kids.push_back(Expand(value[i], file, ptr + "/children/" + std::to_string(i), depth,
                                      level + 1, stack));
            out["children"] = std::move(kids);
        } else {
            // Other keys are copied without a check; BuildNode rejects the unknown ones later.
            out[key] = value;
        }
    }
    // For example "Prefabs/Levels/Level1:/children/0". An instance keeps the source of the
    // prefab's root, as ExpandInstance starts from that node.
    out[kSource] = file + ":" + ptr;
    return out;
}

// ---- Building objects from the expanded tree ----------------------------------------

struct PendingRef {
    std::string where;
    std::string text;
    GameObject* fileRoot;
    ComponentSlot slot;          // component reference, or
    GameObject** object = nullptr;  // object reference
};

// Fills a component's fields from its JSON as Reflect names them. A field missing from the JSON
// keeps the value it has; one of the wrong type throws with its place. References are not looked
// up here but queued in pending. The JSON and the pending list are held by reference and must
// outlive the visitor.
class ReadVisitor : public FieldVisitor {
public:
    ReadVisitor(const json& fields, std::string where, GameObject* fileRoot,
                std::vector<PendingRef>& pending)
        : _fields(fields), _where(std::move(where)), _fileRoot(fileRoot), _pending(pending) {}

    void Value(const char* name, bool& v) override { Read(name, v); }
    void Value(const char* name, int& v) override { Read(name, v); }
    void Value(const char* name, std::int64_t& v) override { Read(name, v); }
    void Value(const char* name, float& v) override { Read(name, v); }
    void Value(const char* name, double& v) override { Read(name, v); }
    void Value(const char* name, std::string& v) override { Read(name, v); }
    void Value(const char* name, Vec2& v) override { Read(name, v); }
    void Value(const char* name, Vec3& v) override { Read(name, v); }
    void Value(const char* name, Vec4& v) override { Read(name, v); }
    void Value(const char* name, Quat& v) override { Read(name, v); }
    void Value(const char* name, std::vector<int>& v) override { Read(name, v); }
    void Value(const char* name, std::vector<float>& v) override { Read(name, v); }
    void Value(const char* name, std::vector<std::string>& v) override { Read(name, v); }
    void Value(const char* name, std::vector<Vec3>& v) override { Read(name, v); }
    void Value(const char* name, std::vector<Vec4>& v) override { Read(name, v); }
    void Value(const char* name, void* field, SourceReader read) override {
        if (const json* j = Lookup(name)) {
            // The reader returns null on success or a text naming what it expected. The error is
            // raised after the try block, so that this handler cannot catch it and replace the
            // text.
            const char* expected = nullptr;
            try {
                expected = read(FieldSource{*j}, field);
            } catch (const std::exception&) {
                expected = kFieldType;
            }
            if (expected) TypeError(name, expected);
        }
    }
    void AssetPath(const char* name, const std::function<void(const std::string&)>& load) override {
        if (const json* j = Lookup(name); j && j->is_string()) load(j->get<std::string>());
    }

    bool ListSize(const char* name, std::optional<size_t>& size) override {
        const json* j = Lookup(name);
        // A missing list counts as success with size left unset, so the caller can tell it from an
        // empty array, which sets 0.
        if (!j) return true;
        if (!j->is_array()) {
            TypeError(name, "an array");
            // Not reached, because TypeError throws; it only completes the function.
            return false;
        }
        size = j->size();
        return true;
    }

    void ObjectRef(const char* name, GameObject*& slot) override {
        const json* j = Lookup(name);
        if (!j) return;
        // An explicit null clears the field, whereas a missing key leaves it alone.
        if (j->is_null()) {
            slot = nullptr;
        } else if (IsRef(*j)) {
            PendingRef p{Where(name), j->get<std::string>(), _fileRoot, {}, &slot};
            _pending.push_back(std::move(p));
        } else {
            TypeError(name, "an object reference (\"@path\")");
        }
    }

    void ComponentRef(const char* name, ComponentSlot slot) override {
        const json* j = Lookup(name);
        if (!j) return;
        if (j->is_null()) {
            slot.set(nullptr);
        } else if (IsRef(*j)) {
            _pending.push_back(PendingRef{Where(name), j->get<std::string>(), _fileRoot,
                                          std::move(slot), nullptr});
        } else {
            TypeError(name, "a component reference (\"@path#Type\")");
        }
    }

    void TypeError(const char* name, const char* expected) override {
        Fail(Where(name), std::string("expected ") + expected);
    }

private:
    static constexpr const char* kFieldType = "a value of the field's type";

    template <class T>
    void Read(const char* name, T& field) {
        if (const json* j = Lookup(name)) {
            try {
                field = j->get<T>();
            } catch (const std::exception&) {
                TypeError(name, kFieldType);
            }
        }
    }

    static bool IsRef(const json& j) {
        // The first character is only read once the text is known not to be empty. ResolveRefs
        // relies on the "@" being there when it cuts it off.
        return j.is_string() && !j.get_ref<const std::string&>().empty() &&
               j.get_ref<const std::string&>()[0] == '@';
    }
    std::string Where(const char* name) const { return _where + "/" + name; }
    // "list/3" reaches into arrays, as the visitor names list items.
    const json* Lookup(const char* name) const {
        std::string n(name);
        size_t slash = n.find('/');
        // For "list/3" this looks up "list" and then takes item 3. Without a slash, substr takes
        // the whole name. An index past the end counts as missing, so that item keeps its value.
        auto it = _fields.find(n.substr(0, slash));
        if (it == _fields.end()) return nullptr;
        if (slash == std::string::npos) return &*it;
        size_t index = std::stoul(n.substr(slash + 1));
        if (!it->is_array() || index >= it->size()) return nullptr;
        return &(*it)[index];
    }

    const json& _fields;
    std::string _where;
    GameObject* _fileRoot;
    std::vector<PendingRef>& _pending;
};

void ReadTransform(GameObject& g, const json& t, const std::string& where) {
    if (!t.is_object()) Fail(where, "\"transform\" must be an object");
    try {
        if (t.contains("position")) g.transform().SetLocalPosition(t["position"].get<Vec3>());
        if (t.contains("rotation")) g.transform().SetLocalRotation(t["rotation"].get<Quat>());
        if (t.contains("scale")) {
            const json& s = t["scale"];
            // A single number scales all axes alike: 2 becomes (2, 2, 2).
            if (s.is_number()) {
                float f = s.get<float>();
                g.transform().SetLocalScale({f, f, f});
            } else {
                g.transform().SetLocalScale(s.get<Vec3>());
            }
        }
    } catch (const json::exception& e) {
        Fail(where, std::string("bad transform value: ") + e.what());
    } catch (const std::invalid_argument& e) {
        Fail(where, std::string("bad transform value: ") + e.what());
    }
}

// Builds one object with its components, then its children in file order. The unique_ptr owns the
// partial tree, so a throw at any depth frees what was built.
std::unique_ptr<GameObject> BuildNode(const json& node, GameObject* fileRoot,
                                      std::vector<PendingRef>& pending) {
    std::string where = node.value(kSource, std::string("?"));
    auto g = std::make_unique<GameObject>("GameObject");
    // The outermost node and each inlined prefab root start a new scope for references. Components
    // and children that an instance adds also fall in that scope, so their "@" paths start at the
    // instance, not at the root of the file they are written in.
    if (node.contains(kFileRoot) || !fileRoot) fileRoot = g.get();
    for (auto& [key, value] : node.items()) {
        std::string at = where + "/" + Escape(key);
        if (key == "name") {
            if (!value.is_string()) Fail(at, "must be a text");
            g->name = value.get<std::string>();
        } else if (key == "tag") {
            if (!value.is_string()) Fail(at, "must be a text");
            g->tag = value.get<std::string>();
        } else if (key == "active") {
            if (!value.is_boolean()) Fail(at, "must be true or false");
            // Only false needs a call, as a new object is left in its initial state otherwise.
            if (!value.get<bool>()) g->SetActive(false);
        } else if (key == "transform") {
            ReadTransform(*g, value, at);
        } else if (key == "components" || key == "children" || key == kFileRoot ||
                   key == kSource || key == "comment") {
            // handled below, or markers
        } else {
            Fail(at, "unknown key");
        }
    }
    if (node.contains("components")) {
        const json& comps = node["components"];
        if (!comps.is_array()) Fail(where + "/components", "must be an array");
        for (size_t i = 0; i < comps.size(); ++i) {
            std::string at = where + "/components/" + std::to_string(i);
            const json& c = comps[i];
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                Fail(at, "a component needs a \"type\" text");
            std::string type = c["type"].get<std::string>();
            std::unique_ptr<Component> comp = ComponentRegistry::Create(type);
            if (!comp) Fail(at + "/type", "unknown component type \"" + type + "\"");
            if (c.contains("enabled")) {
                if (!c["enabled"].is_boolean()) Fail(at + "/enabled", "must be true or false");
                comp->SetEnabled(c["enabled"].get<bool>());
            }
            ReadVisitor reader(c, at, fileRoot, pending);
            // Reflect may queue pointers to the component's fields; moving the unique_ptr into the
            // object afterwards does not move the component itself.
            comp->Reflect(reader);
            g->AddComponent(std::move(comp));
        }
    }
    if (node.contains("children"))
        for (const json& child : node["children"]) g->AddChild(BuildNode(child, fileRoot, pending));
    return g;
}

// Runs after the whole tree exists. "@A/B#Spin" loses its "@", then splits at "#" into the path
// "A/B" and the type "Spin"; a leading slash in the path is dropped.
void ResolveRefs(std::vector<PendingRef>& pending) {
    for (PendingRef& p : pending) {
        std::string text = p.text.substr(1);
        size_t hash = text.find('#');
        std::string path = text.substr(0, hash);
        if (!path.empty() && path[0] == '/') path = path.substr(1);
        GameObject* target = p.fileRoot->Find(path);
        if (!target) Fail(p.where, "no object at \"" + p.text + "\"");
        // An object pointer marks an object reference; otherwise the component slot is the one in
        // use.
        if (p.object) {
            if (hash != std::string::npos) Fail(p.where, "expected an object, not a component");
            *p.object = target;
            continue;
        }
        if (hash != std::string::npos) {
            std::string type = text.substr(hash + 1);
            Component* c = target->GetComponentByTypeName(type);
            if (!c) Fail(p.where, "no " + type + " on \"" + path + "\"");
            if (!p.slot.set(c)) Fail(p.where, type + " is not the type this field takes");
        } else {
            // Without "#Type" the components are offered in order and the first one the slot
            // accepts is taken, so their order decides when several fit.
            bool ok = false;
            for (auto& c : target->components())
                if (p.slot.set(c.get())) {
                    ok = true;
                    break;
                }
            if (!ok) Fail(p.where, "no component of the field's type on \"" + path + "\"");
        }
    }
}

std::unique_ptr<GameObject> BuildExpanded(const json& expanded) {
    std::vector<PendingRef> pending;
    // The pending entries hold raw pointers into root, so they must be resolved while it is alive.
    // If that throws, root frees the tree.
    auto root = BuildNode(expanded, nullptr, pending);
    ResolveRefs(pending);
    return root;
}

// Holds expanded trees by resource path. The generation is the Assets one the entries were made
// under; the mutex guards both.
struct ExpandedCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const json>> byPath;
    unsigned generation = 0;
};
ExpandedCache& Cache() {
    static ExpandedCache c;
    return c;
}

std::shared_ptr<const json> ExpandedPrefab(const std::string& resourcePath) {
    ExpandedCache& cache = Cache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        // After Assets::ClearCache moves the generation from 0 to 1, the next call sees the
        // difference and drops all expanded trees. This takes the Assets mutex while holding this
        // one, so Assets code must not call back into this cache under its own lock.
        if (cache.generation != Assets::CacheGeneration()) {
            cache.byPath.clear();
            cache.generation = Assets::CacheGeneration();
        }
        auto it = cache.byPath.find(resourcePath);
        if (it != cache.byPath.end()) return it->second;
    }
    auto raw = Assets::LoadJsonCached(resourcePath);
    if (!raw) throw PrefabError(resourcePath + ": cannot load prefab");
    // Starting the stack with the file's own path catches a prefab that directly contains itself.
    std::vector<std::string> stack{resourcePath};
    // Expanded without the lock, so other prefabs are not held up. Two threads may do the same
    // work; the last one stored stays.
    auto expanded = std::make_shared<const json>(Expand(*raw, resourcePath, "", 0, 0, stack));
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.byPath[resourcePath] = expanded;
    return expanded;
}

}  // namespace

// Returns a tree that belongs to the caller and is in no scene yet. On failure it returns null and
// fills error if given; on success error is left untouched.
std::unique_ptr<GameObject> Prefab::Build(const std::string& resourcePath, std::string* error) {
    try {
        auto expanded = ExpandedPrefab(resourcePath);
        return BuildExpanded(*expanded);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

void Prefab::Forget(const std::string& resourcePath) {
    {
        ExpandedCache& cache = Cache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        // Removes this path's own entry only. Expanded prefabs that inlined it keep their copy
        // until the whole cache is cleared.
        cache.byPath.erase(resourcePath);
    }
    Assets::Forget(resourcePath);
}

std::unique_ptr<GameObject> Prefab::BuildFromJson(const json& j, const std::string& sourceName,
                                                  std::string* error) {
    try {
        // The source name serves both as the file in error messages and as the first stack entry,
        // so JSON that refers to a prefab of that name counts as containing itself. The result is
        // not cached.
        std::vector<std::string> stack{sourceName};
        return BuildExpanded(Expand(j, sourceName, "", 0, 0, stack));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

GameObject* Prefab::Instantiate(const std::string& resourcePath, GameObject* parent, Scene* scene) {
    // A given scene wins, then the parent's, then the current one.
    if (!scene) scene = parent && parent->scene() ? parent->scene() : Scene::Current();
    std::string error;
    auto tree = Build(resourcePath, &error);
    if (!tree) {
        Log::Error("Prefab " + resourcePath + " could not be instanced: " + error);
        return nullptr;
    }
    // Checked after the build, so a broken prefab is reported as such even without a scene.
    // Returning here frees the tree.
    if (!scene) {
        Log::Error("Prefab " + resourcePath + " could not be instanced: no scene");
        return nullptr;
    }
    // The scene takes over the tree, and the caller gets a plain pointer that it must not delete.
    return scene->Add(std::move(tree), parent);
}

}  // namespace platform
