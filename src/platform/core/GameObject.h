#pragma once
// A scene object: name, tag, active flag, unique id, a Transform and owned components.
// Parents own their children; the Scene owns the roots.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace platform {

class Scene;

class GameObject {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";

    int id() const { return _id; }
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    Scene* scene() const { return _scene; }

    bool activeSelf() const { return _active; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    bool CompareTag(const std::string& t) const { return tag == t; }
    // Marked for destruction at the end of the frame.
    bool destroyed() const { return _destroyed; }

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AddComponent(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> c);
    // Removes and destroys a component now (OnDisable, OnDestroy).
    void RemoveComponent(Component* c);
    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    Component* GetComponentByTypeName(const std::string& typeName) const;
    // Self first, then descendants in tree order; inactive objects are skipped unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitTree(includeInactive, [&](const GameObject& g) {
            if (!found) found = g.GetComponent<T>();
            return !found;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitTree(includeInactive, [&](const GameObject& g) {
            for (auto* c : g.GetComponents<T>()) out.push_back(c);
            return true;
        });
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent())
            if (T* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // Hierarchy.
    GameObject* parent() const { return _parent; }
    int childCount() const { return static_cast<int>(_children.size()); }
    GameObject* child(int i) const { return _children[i].get(); }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return _children; }
    // Takes ownership; keeps the local transform.
    GameObject* AddChild(std::unique_ptr<GameObject> child);
    GameObject* CreateChild(const std::string& name);
    // Moves this object under newParent (null: to the scene's roots).
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    // "A/B/C" below this object; an empty path is this object.
    GameObject* Find(const std::string& path) const;
    GameObject* FindInDescendants(const std::string& name) const;
    // Path from the ancestor (exclusive) down to this object; empty if not below it.
    std::string PathFrom(const GameObject* ancestor) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsDescendantOf(const GameObject* ancestor) const;

    // f returns false to stop the walk.
    template <class F>
    bool VisitTree(bool includeInactive, F&& f) const {
        if (!includeInactive && !_active) return true;
        if (!f(*this)) return false;
        for (auto& c : _children)
            if (!c->VisitTree(includeInactive, f)) return false;
        return true;
    }

    // Live objects by id; null once destroyed.
    static GameObject* FindById(int id);

    // Changes whenever what a walk of the objects meets may have changed: an object added,
    // removed, moved, reordered, switched on or off or marked for destruction, a component
    // added, removed, enabled or disabled. Lists found by walking the scene stay right
    // while it holds, so the frame loop and other per-frame look-ups keep theirs.
    static uint64_t StructureVersion() { return s_structureVersion; }
    static void StructureChanged() { ++s_structureVersion; }

private:
    friend class Scene;
    friend class Transform;
    void SetSceneRecursive(Scene* s);
    void PropagateActive(bool wasActive);
    void NotifyEnable();
    void NotifyDisable();
    std::unique_ptr<GameObject> DetachFromParent();

    int _id;
    bool _active = true;
    bool _destroyed = false;
    Transform _transform;
    GameObject* _parent = nullptr;
    Scene* _scene = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<std::unique_ptr<GameObject>> _children;

    static inline uint64_t s_structureVersion = 1;
};

// An id that survives the object: Get() is null once it is gone.
class ObjectHandle {
public:
    ObjectHandle() = default;
    explicit ObjectHandle(const GameObject* g) : _id(g ? g->id() : 0) {}
    GameObject* Get() const { return _id ? GameObject::FindById(_id) : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    int id() const { return _id; }

private:
    int _id = 0;
};

}  // namespace platform
