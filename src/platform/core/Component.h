#pragma once
// Base of everything attached to a GameObject. Components are driven by their owner
// (ManualStart/ManualUpdate/...) except the top-level ones, which opt into the frame
// loop by returning an order from UpdateOrder().
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/FieldVisitor.h"

namespace platform {

class GameObject;
class Transform;
class Collider;
struct Collision;

class Component {
public:
    static constexpr int kNoUpdate = 1 << 30;

    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = default;
    Component& operator=(const Component&) = delete;

    GameObject* gameObject() const { return _gameObject; }
    Transform& transform() const;
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    virtual const char* TypeName() const = 0;
    virtual std::unique_ptr<Component> CloneComponent() const = 0;
    // A small number of its own per concrete type (ComponentT's); -1 for other types.
    virtual int TypeSlot() const { return -1; }

    // Lists the fields a prefab may set and the references a clone re-targets.
    virtual void Reflect(FieldVisitor& v) { (void)v; }

    // After the whole prefab instance exists with its references resolved.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Frame loop, top-level components only: lower orders run first.
    virtual int UpdateOrder() const { return kNoUpdate; }
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // Physics callbacks, after each fixed step.
    virtual void OnCollisionEnter(const Collision& c) { (void)c; }
    virtual void OnCollisionStay(const Collision& c) { (void)c; }
    virtual void OnCollisionExit(const Collision& c) { (void)c; }
    virtual void OnTriggerEnter(Collider* other) { (void)other; }
    virtual void OnTriggerExit(Collider* other) { (void)other; }

    // Called when the app loses or regains focus.
    virtual void OnApplicationPause(bool paused) { (void)paused; }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledCalled = false;
};

// CRTP helper giving a component its type name and copy-based clone.
//   class Spin : public ComponentT<Spin> { public: static constexpr const char* kTypeName = "Spin";
//   };
int NextComponentTypeSlot();

template <class Derived, class Base = Component>
class ComponentT : public Base {
public:
    const char* TypeName() const override { return Derived::kTypeName; }
    std::unique_ptr<Component> CloneComponent() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    // A class derived from Derived without ComponentT of its own shares Derived's override;
    // it takes the slow path rather than Derived's slot.
    int TypeSlot() const override {
        static const int slot = NextComponentTypeSlot();
        return &typeid(*this) == &typeid(Derived) ? slot : -1;
    }
};

// dynamic_cast compares type names as strings here, and a miss walks the whole class
// tree; component look-ups run many times a frame, so each target type remembers which
// concrete types convert (by their slot) and skips the cast for all of them.
template <class T>
T* ComponentCast(Component* c) {
    if (!c) return nullptr;
    int slot = c->TypeSlot();
    if constexpr (std::is_base_of_v<Component, T>) {
        if (slot >= 0) {
            thread_local std::vector<signed char> converts;  // -1 not yet known
            if (static_cast<size_t>(slot) >= converts.size()) converts.resize(slot + 1, -1);
            signed char& k = converts[static_cast<size_t>(slot)];
            if (k < 0) k = dynamic_cast<T*>(c) != nullptr;
            return k ? static_cast<T*>(c) : nullptr;
        }
    }
    const std::type_info* concrete = &typeid(*c);
    thread_local std::vector<std::pair<const std::type_info*, bool>> known;
    for (const auto& [type, converts] : known)
        if (type == concrete) return converts ? dynamic_cast<T*>(c) : nullptr;
    T* t = dynamic_cast<T*>(c);
    known.emplace_back(concrete, t != nullptr);
    return t;
}

}  // namespace platform
