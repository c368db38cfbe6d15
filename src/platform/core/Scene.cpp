/*
 * Owns the root objects and carries trees through placing, cloning and destruction. A tree enters
 * through Add, which stores it, tells it its scene and then activates it. It leaves either at once
 * through DestroyImmediate or by being marked in Destroy and freed in FlushDestroyed; both ways
 * end in DestroyTree. Structural changes made here call StructureChanged, which moves on the
 * version that the cached component lists are checked against.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <unordered_map>

#include "platform/core/Log.h"

namespace platform {
namespace {
Scene* g_current = nullptr;

// Points references that lead into the original tree at the matching parts of the copy.
class RemapVisitor : public FieldVisitor {
public:
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;

    void ObjectRef(const char*, GameObject*& slot) override {
        // A null reference, or one that leads outside the copied tree, has no entry and keeps its
        // value.
        auto it = objects.find(slot);
        if (it != objects.end()) slot = it->second;
    }
    void ComponentRef(const char*, ComponentSlot slot) override {
        auto it = components.find(slot.get());
        if (it != components.end()) slot.set(it->second);
    }
};

std::unique_ptr<GameObject> CopyTree(const GameObject& src, RemapVisitor& map) {
    auto copy = std::make_unique<GameObject>(src.name);
    copy->tag = src.tag;
    if (!src.activeSelf()) copy->SetActive(false);
    copy->transform().SetLocalPosition(src.transform().localPosition());
    copy->transform().SetLocalRotation(src.transform().localRotation());
    copy->transform().SetLocalScale(src.transform().localScale());
    map.objects[&src] = copy.get();
    for (auto& c : src.components()) {
        std::unique_ptr<Component> cc = c->CloneComponent();
        // Recorded before the move; moving the unique_ptr leaves the component at the same
        // address, so the entry stays valid.
        map.components[c.get()] = cc.get();
        copy->AddComponent(std::move(cc));
    }
    for (auto& child : src.children()) copy->AddChild(CopyTree(*child, map));
    return copy;
}

void RemapTree(GameObject& g, RemapVisitor& map) {
    for (auto& c : g.components()) c->Reflect(map);
    for (auto& child : g.children()) RemapTree(*child, map);
}
}  // namespace

Scene::Scene() = default;

Scene::~Scene() {
    // Done before Clear, so OnDisable and OnDestroy hooks don't find a half-destroyed scene
    // through Current().
    if (g_current == this) g_current = nullptr;
    Clear();
}

Scene* Scene::Current() { return g_current; }
void Scene::SetCurrent(Scene* s) { g_current = s; }

void Destroy(GameObject* g) {
    if (g && g->scene()) g->scene()->Destroy(g);
}

GameObject* Scene::CreateObject(const std::string& name, GameObject* parent) {
    return Add(std::make_unique<GameObject>(name), parent);
}

void Scene::AddRoot(std::unique_ptr<GameObject> g) {
    g->_parent = nullptr;
    _roots.push_back(std::move(g));
    GameObject::StructureChanged();
}

GameObject* Scene::Add(std::unique_ptr<GameObject> tree, GameObject* parent) {
    if (!tree) return nullptr;
    if (parent) return parent->AddChild(std::move(tree));
    // Taken before the move below empties tree.
    GameObject* raw = tree.get();
    AddRoot(std::move(tree));
    // The tree is already among the roots and learns its scene before activation, so its hooks can
    // look both up.
    raw->SetSceneRecursive(this);
    raw->_transform.Changed();
    if (raw->activeInHierarchy()) raw->PropagateActive(false);
    return raw;
}

// Needs two passes because a reference may point at a part not copied yet: a parent's component
// can refer to a child, which CopyTree reaches later. The result belongs to no scene until it is
// passed to Add.
std::unique_ptr<GameObject> Scene::CloneTree(const GameObject& original) {
    RemapVisitor map;
    auto copy = CopyTree(original, map);
    RemapTree(*copy, map);
    return copy;
}

GameObject* Scene::Clone(const GameObject& original, GameObject* parent) {
    return Add(CloneTree(original), parent);
}

// Hands ownership to the caller and keeps the order of the remaining roots; null when g is not a
// root here.
std::unique_ptr<GameObject> Scene::TakeRoot(GameObject* g) {
    auto it = std::find_if(_roots.begin(), _roots.end(),
                           [g](const auto& p) { return p.get() == g; });
    if (it == _roots.end()) return nullptr;
    std::unique_ptr<GameObject> owned = std::move(*it);
    _roots.erase(it);
    GameObject::StructureChanged();
    return owned;
}

void Scene::Destroy(GameObject* g) {
    // An object already marked, by itself or with an ancestor, is not queued a second time.
    if (!g || g->_destroyed) return;
    g->VisitTree(true, [](const GameObject& o) {
        const_cast<GameObject&>(o)._destroyed = true;
        return true;
    });
    GameObject::StructureChanged();
    // Queues the id rather than the pointer, since the object may be freed before the flush.
    _pendingDestroy.push_back(g->id());
}

void Scene::DestroyTree(std::unique_ptr<GameObject> g) {
    if (!g) return;
    // Children before parents, OnDisable before OnDestroy.
    std::vector<GameObject*> order;
    g->VisitTree(true, [&](const GameObject& o) {
        order.push_back(const_cast<GameObject*>(&o));
        return true;
    });
    // Runs over the whole tree first, so no OnDestroy is called while another part still awaits
    // its disable.
    for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->NotifyDisable();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        for (auto& c : (*it)->_components) {
            // A component that never awoke gets no OnDestroy.
            if (!c->_awoken) continue;
            // A throwing hook is logged and the remaining components still get theirs.
            try {
                c->OnDestroy();
            } catch (const std::exception& e) {
                Log::Exception(e, (*it)->name + " OnDestroy");
            }
        }
    }
    // Freed only after all the hooks, which may still use other objects of the tree.
    g.reset();
}

void Scene::DestroyImmediate(GameObject* g) {
    if (!g) return;
    g->VisitTree(true, [](const GameObject& o) {
        const_cast<GameObject&>(o)._destroyed = true;
        return true;
    });
    GameObject::StructureChanged();
    DestroyTree(g->DetachFromParent());
}

void Scene::FlushDestroyed() {
    // Destroying may mark more objects; loop until settled.
    while (!_pendingDestroy.empty()) {
        std::vector<int> batch;
        // Swapped out so hooks can queue more objects without disturbing this loop; those form the
        // next batch.
        batch.swap(_pendingDestroy);
        for (int id : batch) {
            GameObject* g = GameObject::FindById(id);
            // The null test covers an object that was queued and then destroyed by
            // DestroyImmediate in the same frame.
            if (g) DestroyTree(g->DetachFromParent());
        }
    }
}

void Scene::DontDestroyOnLoad(GameObject* root) {
    // Children are ignored: only a root can be kept.
    if (root && !root->parent()) _kept.push_back(root->id());
}

void Scene::ClearExceptKept() {
    // Collected first because DestroyImmediate erases from _roots, which would break a loop over
    // it.
    std::vector<GameObject*> victims;
    for (auto& r : _roots)
        if (std::find(_kept.begin(), _kept.end(), r->id()) == _kept.end()) victims.push_back(r.get());
    for (GameObject* g : victims) DestroyImmediate(g);
}

void Scene::Clear() {
    // Forgetting the kept ids makes this remove every root, unlike ClearExceptKept.
    _kept.clear();
    while (!_roots.empty()) DestroyImmediate(_roots.back().get());
    _pendingDestroy.clear();
}

GameObject* Scene::FindRoot(const std::string& name) const {
    for (auto& r : _roots)
        if (r->name == name) return r.get();
    return nullptr;
}

// Splits at the first slash: "A/B/C" looks for root "A" and hands it "B/C". When several roots
// share the name, a failed search in one moves on to the next.
GameObject* Scene::Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (auto& r : _roots)
        if (r->name == head) {
            if (slash == std::string::npos) return r.get();
            if (GameObject* g = r->Find(path.substr(slash + 1))) return g;
        }
    return nullptr;
}

void Scene::ForEachActiveComponent(const std::function<void(Component&)>& f) const {
    // Indexes and re-reads the size each round, so f may append a root without invalidating the
    // loop.
    for (size_t i = 0; i < _roots.size(); ++i) {
        _roots[i]->VisitTree(false, [&](const GameObject& g) {
            if (g.destroyed()) return true;
            for (auto& c : g.components())
                if (c->enabled()) f(*c);
            return true;
        });
    }
}

// Returns a copy, so a caller can walk it while components are added or removed. The tree is
// walked again only when the structure version has moved; a change to what the list holds must
// therefore move it.
std::vector<Component*> Scene::TopLevelComponents() const {
    if (_topLevelVersion != GameObject::StructureVersion()) {
        _topLevel = WalkTopLevelComponents();
        _topLevelVersion = GameObject::StructureVersion();
    }
#ifndef NDEBUG
    // A change that forgot to move the version on would leave a stale list behind.
    if (_topLevel != WalkTopLevelComponents()) CachedListStale();
#endif
    return _topLevel;
}

void Scene::CachedListStale() {
    Log::Error("Scene: a cached list of components is out of date");
    std::abort();
}

std::vector<Component*> Scene::WalkTopLevelComponents() const {
    std::vector<Component*> out;
    ForEachActiveComponent([&](Component& c) {
        if (c.UpdateOrder() != Component::kNoUpdate) out.push_back(&c);
    });
    // Stability keeps tree order among equals: A, B, C with orders 5, 0, 5 come out as B, A, C.
    std::stable_sort(out.begin(), out.end(), [](Component* a, Component* b) {
        return a->UpdateOrder() < b->UpdateOrder();
    });
    return out;
}

void Scene::SendApplicationPause(bool paused) {
    ForEachActiveComponent([&](Component& c) {
        // Caught for each component, so one failure doesn't keep the notification from the rest.
        try {
            c.OnApplicationPause(paused);
        } catch (const std::exception& e) {
            Log::Exception(e, "OnApplicationPause");
        }
    });
}

}  // namespace platform
