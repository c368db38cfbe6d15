#pragma once
// The objects of the running game: owns the root objects, destroys at the end of the
// frame, clones objects, and keeps roots marked to survive scene loads.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"

namespace platform {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene the frame loop runs; null when none.
    static Scene* Current();
    static void SetCurrent(Scene* s);

    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    // Takes ownership of a built tree and adds it under parent (or as a root). Awake and
    // OnEnable run for every component once it is placed.
    GameObject* Add(std::unique_ptr<GameObject> tree, GameObject* parent = nullptr);
    // Deep copy with references inside the copy re-targeted to the copy.
    GameObject* Clone(const GameObject& original, GameObject* parent = nullptr);
    static std::unique_ptr<GameObject> CloneTree(const GameObject& original);

    // Marks an object (and its subtree) for destruction at the end of the frame.
    void Destroy(GameObject* g);
    // Destroys now: OnDisable and OnDestroy run, then the objects are freed.
    void DestroyImmediate(GameObject* g);
    // End of frame: destroys what was marked.
    void FlushDestroyed();

    // Roots marked here survive LoadFresh().
    void DontDestroyOnLoad(GameObject* root);
    // Destroys every root that was not kept (a scene load).
    void ClearExceptKept();
    void Clear();

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return _roots; }
    GameObject* FindRoot(const std::string& name) const;
    // "Root/Child/..." from the roots.
    GameObject* Find(const std::string& path) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& r : _roots)
            if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : _roots)
            for (T* t : r->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
        return out;
    }

    // As FindObjectsOfType, remembered from one call to the next while no object or component
    // was added, removed, moved, switched or marked for destruction: for look-ups made
    // every frame.
    template <class T>
    std::vector<T*> CachedObjectsOfType(bool includeInactive = false) const {
        CachedList& cached = _cachedLists[{std::type_index(typeid(T)), includeInactive}];
        if (cached.version != GameObject::StructureVersion()) {
            cached.items.clear();
            for (T* t : FindObjectsOfType<T>(includeInactive)) cached.items.push_back(t);
            cached.version = GameObject::StructureVersion();
        }
        std::vector<T*> out;
        out.reserve(cached.items.size());
        for (void* t : cached.items) out.push_back(static_cast<T*>(t));
#ifndef NDEBUG
        if (out != FindObjectsOfType<T>(includeInactive)) CachedListStale();
#endif
        return out;
    }
    template <class T>
    T* CachedObjectOfType() const {
        std::vector<T*> all = CachedObjectsOfType<T>();
        return all.empty() ? nullptr : all.front();
    }

    // Active, enabled components that opted into the frame loop, by UpdateOrder then
    // tree order. Cached between calls as CachedObjectsOfType is.
    std::vector<Component*> TopLevelComponents() const;
    // Every active, enabled component in tree order.
    void ForEachActiveComponent(const std::function<void(Component&)>& f) const;

    // Broadcast of the app's pause notification to every active component.
    void SendApplicationPause(bool paused);

private:
    friend class GameObject;
    std::unique_ptr<GameObject> TakeRoot(GameObject* g);
    void AddRoot(std::unique_ptr<GameObject> g);
    void DestroyTree(std::unique_ptr<GameObject> g);

    std::vector<Component*> WalkTopLevelComponents() const;
    [[noreturn]] static void CachedListStale();

    struct CachedList {
        uint64_t version = 0;
        std::vector<void*> items;
    };
    struct CachedKey {
        std::type_index type;
        bool includeInactive;
        bool operator==(const CachedKey& o) const {
            return type == o.type && includeInactive == o.includeInactive;
        }
    };
    struct CachedKeyHash {
        size_t operator()(const CachedKey& k) const {
            return k.type.hash_code() * 2 + k.includeInactive;
        }
    };
    mutable std::unordered_map<CachedKey, CachedList, CachedKeyHash> _cachedLists;
    mutable std::vector<Component*> _topLevel;
    mutable uint64_t _topLevelVersion = 0;

    std::vector<std::unique_ptr<GameObject>> _roots;
    std::vector<int> _pendingDestroy;
    std::vector<int> _kept;
};

// Shorthands for the current scene.
void Destroy(GameObject* g);

}  // namespace platform
