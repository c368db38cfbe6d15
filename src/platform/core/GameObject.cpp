/*
 * Maintains a tree in which each object owns its children and components, and decides when
 * components receive their lifecycle callbacks. Changes of activity or parent go through
 * PropagateActive, which compares effective activity before and after and notifies the subtree
 * only when it differs. The _awoken and _enabledCalled flags on each component keep Awake to one
 * run and pair OnEnable with OnDisable. Edits to the structure also call StructureChanged.
 */
#include "platform/core/GameObject.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace platform {
namespace {
// Ids count up and are not handed out again, so an id kept after its object is gone finds null
// rather than another object.
int g_nextId = 1;
// Built on first use, so objects created during static initialisation find it ready.
std::unordered_map<int, GameObject*>& Registry() {
    static std::unordered_map<int, GameObject*> r;
    return r;
}
}  // namespace

GameObject::GameObject(std::string n) : name(std::move(n)), _id(g_nextId++), _transform(this) {
    Registry()[_id] = this;
}

GameObject::~GameObject() {
    // Unregistered first, so FindById cannot return this object while its children and components
    // are being destroyed.
    Registry().erase(_id);
    StructureChanged();
    _children.clear();
    _components.clear();
}

GameObject* GameObject::FindById(int id) {
    auto it = Registry().find(id);
    return it == Registry().end() ? nullptr : it->second;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* g = this; g; g = g->_parent)
        if (!g->_active) return false;
    return true;
}

void GameObject::NotifyEnable() {
    // Awake for every component first, then OnEnable, so references set up in Awake are
    // there for OnEnable. Components added meanwhile are handled by AddComponent.
    for (size_t i = 0; i < _components.size(); ++i) {
        // Indexing with a raw pointer taken on each pass survives a callback that adds components
        // and makes the vector reallocate.
        Component* c = _components[i].get();
        if (!c->_awoken) {
            // Set before the call, so an Awake that throws is not tried again.
            c->_awoken = true;
            try {
                c->Awake();
            } catch (const std::exception& e) {
                Log::Exception(e, name + " Awake");
            }
        }
    }
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_enabled && !c->_enabledCalled) {
            c->_enabledCalled = true;
            try {
                c->OnEnable();
            } catch (const std::exception& e) {
                Log::Exception(e, name + " OnEnable");
            }
        }
    }
}

// Goes by _enabledCalled rather than _enabled, so only components that had OnEnable get OnDisable.
// _awoken stays set, so a later activation runs OnEnable without another Awake.
void GameObject::NotifyDisable() {
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_enabledCalled) {
            c->_enabledCalled = false;
            try {
                c->OnDisable();
            } catch (const std::exception& e) {
                Log::Exception(e, name + " OnDisable");
            }
        }
    }
}

void GameObject::PropagateActive(bool wasActive) {
    // Called on the subtree root after its effective activity may have changed.
    bool now = activeInHierarchy();
    // Switching an object under an inactive parent ends here: effective activity is false both
    // before and after.
    if (!_scene || wasActive == now) return;
    // Parents before children on enable; children before parents on disable.
    if (now) {
        VisitTree(false, [](const GameObject& g) {
            const_cast<GameObject&>(g).NotifyEnable();
            return true;
        });
    } else {
        // The visit yields parents first, so the list is collected and then walked backwards.
        std::vector<GameObject*> order;
        VisitTree(true, [&](const GameObject& g) {
            order.push_back(const_cast<GameObject*>(&g));
            return true;
        });
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            // Only objects that were active before this change had callbacks.
            (*it)->NotifyDisable();
        }
    }
}

void GameObject::SetActive(bool active) {
    if (_active == active) return;
    // Must be read before the flag changes, or PropagateActive would see no difference.
    bool was = activeInHierarchy();
    _active = active;
    StructureChanged();
    PropagateActive(was);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->_gameObject = this;
    // A clone arrives with its original's lifecycle flags.
    raw->_awoken = false;
    raw->_enabledCalled = false;
    _components.push_back(std::move(c));
    StructureChanged();
    // In other cases the callbacks wait until NotifyEnable reaches this object.
    if (_scene && activeInHierarchy() && !_destroyed) {
        raw->_awoken = true;
        try {
            raw->Awake();
            // Read after Awake, so a component that disables itself there gets no OnEnable. If
            // Awake throws, OnEnable is skipped but stays due, since _enabledCalled is still
            // false.
            if (raw->_enabled) {
                raw->_enabledCalled = true;
                raw->OnEnable();
            }
        } catch (const std::exception& e) {
            Log::Exception(e, name + " AddComponent");
        }
    }
    return raw;
}

void GameObject::RemoveComponent(Component* c) {
    auto it = std::find_if(_components.begin(), _components.end(),
                           [c](const auto& p) { return p.get() == c; });
    if (it == _components.end()) return;
    // Taken off the list before the callbacks, so look-ups made in them no longer find the
    // component, while this pointer keeps it alive until they return. One that was never awoken
    // gets neither callback.
    std::unique_ptr<Component> owned = std::move(*it);
    _components.erase(it);
    StructureChanged();
    try {
        if (owned->_enabledCalled) owned->OnDisable();
        if (owned->_awoken) owned->OnDestroy();
    } catch (const std::exception& e) {
        Log::Exception(e, name + " RemoveComponent");
    }
}

Component* GameObject::GetComponentByTypeName(const std::string& typeName) const {
    for (auto& c : _components)
        if (typeName == c->TypeName()) return c.get();
    return nullptr;
}

// Only sets the scene pointer through the subtree; callbacks are left to PropagateActive.
void GameObject::SetSceneRecursive(Scene* s) {
    if (_scene != s) StructureChanged();
    _scene = s;
    for (auto& c : _children) c->SetSceneRecursive(s);
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
    GameObject* raw = child.get();
    raw->_parent = this;
    _children.push_back(std::move(child));
    StructureChanged();
    raw->_transform.Changed();
    if (_scene) {
        // The scene must be set first, because PropagateActive does nothing without one. Passing
        // false treats the new subtree as inactive until now, so its components get their first
        // Awake and OnEnable.
        raw->SetSceneRecursive(_scene);
        if (raw->activeInHierarchy()) raw->PropagateActive(false);
    }
    return raw;
}

GameObject* GameObject::CreateChild(const std::string& n) {
    return AddChild(std::make_unique<GameObject>(n));
}

// Hands ownership of the whole subtree to the caller. A root is taken from its scene; with neither
// parent nor scene the result is null.
std::unique_ptr<GameObject> GameObject::DetachFromParent() {
    StructureChanged();
    if (!_parent) return _scene ? _scene->TakeRoot(this) : nullptr;
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<GameObject> owned = std::move(*it);
    siblings.erase(it);
    _parent = nullptr;
    return owned;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    // Moving an object under itself or one of its descendants would make a cycle of owners cut off
    // from the tree.
    if (newParent == _parent || newParent == this || (newParent && newParent->IsDescendantOf(this)))
        return;
    // World values depend on the old parent chain, so they are read before detaching.
    Vec3 pos = _transform.position();
    Quat rot = _transform.rotation();
    Vec3 scale = _transform.lossyScale();
    bool wasActive = activeInHierarchy();
    Scene* scene = _scene;
    std::unique_ptr<GameObject> self = DetachFromParent();
    if (!self) return;
    if (newParent) {
        self->_parent = newParent;
        newParent->_children.push_back(std::move(self));
        StructureChanged();
    } else if (scene) {
        scene->AddRoot(std::move(self));
    } else {
        // Not in a scene and no parent: nothing can own it. Keep it where it was.
        return;
    }
    if (worldPositionStays) {
        _transform.SetPosition(pos);
        _transform.SetRotation(rot);
        Vec3 ps = newParent ? newParent->_transform.lossyScale() : Vec3::One();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        // The local scale is the old world scale over the new parent's, per axis: 6 under a parent
        // of 2 becomes 3. An axis where the parent has scale 0 keeps the world value.
        _transform.SetLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
    }
    _transform.Changed();
    // A move between two active parents leaves activity unchanged and so triggers no callbacks.
    PropagateActive(wasActive);
}

GameObject* GameObject::Find(const std::string& path) const {
    // Ends the recursion, and also makes a trailing slash harmless: "Road/" finds Road.
    if (path.empty()) return const_cast<GameObject*>(this);
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    if (head == "..") return _parent ? _parent->Find(rest) : nullptr;
    for (auto& c : _children)
        if (c->name == head) {
            // Siblings may share a name, so a failed search below one goes on to the next:
            // "Road/Start" is found even if only the second Road has a Start.
            if (GameObject* g = c->Find(rest)) return g;
        }
    return nullptr;
}

// Depth first: a match deep under the first child wins over a direct child later in the list.
GameObject* GameObject::FindInDescendants(const std::string& n) const {
    for (auto& c : _children) {
        if (c->name == n) return c.get();
        if (GameObject* g = c->FindInDescendants(n)) return g;
    }
    return nullptr;
}

// Builds a path that Find on the ancestor can follow, without the ancestor's own name: for Start
// inside Road, seen from Road, the result is "Start".
std::string GameObject::PathFrom(const GameObject* ancestor) const {
    if (this == ancestor) return "";
    std::string path;
    for (const GameObject* g = this; g; g = g->_parent) {
        if (g == ancestor) return path;
        path = path.empty() ? g->name : g->name + "/" + path;
    }
    // A null ancestor gives the full path from the root. An object that is not above this one
    // gives an empty text, the same as asking for the path from itself.
    return ancestor ? "" : path;
}

int GameObject::SiblingIndex() const {
    if (!_parent) return 0;
    for (size_t i = 0; i < _parent->_children.size(); ++i)
        if (_parent->_children[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::SetSiblingIndex(int index) {
    if (!_parent) return;
    auto& v = _parent->_children;
    int cur = SiblingIndex();
    // The index is the final position, counted after removal: in A, B, C, moving A to 2 gives B,
    // C, A, and 99 is cut to 2.
    index = std::clamp(index, 0, static_cast<int>(v.size()) - 1);
    // Moved out before the erase, which would otherwise destroy the object.
    auto owned = std::move(v[cur]);
    v.erase(v.begin() + cur);
    v.insert(v.begin() + index, std::move(owned));
    StructureChanged();
}

// Starts at the parent, so an object is not its own descendant; SetParent therefore tests for
// itself separately.
bool GameObject::IsDescendantOf(const GameObject* ancestor) const {
    for (const GameObject* g = _parent; g; g = g->_parent)
        if (g == ancestor) return true;
    return false;
}

}  // namespace platform
