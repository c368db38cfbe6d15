#pragma once
// One list of fields per component serves prefab loading (values and references read
// from JSON) and cloning (references re-targeted into the copy).
//
//   void Reflect(FieldVisitor& v) override {
//       v("speed", speed);            // numbers, bools, texts, vectors, lists of those
//       v("road", roadGenerator);     // a component pointer: "@Road#RoadGenerator"
//       v("target", targetObject);    // a GameObject pointer: "@Road/Start"
//   }
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"

namespace platform {

class Component;
class GameObject;

// Access to one component-pointer field without knowing its static type.
struct ComponentSlot {
    std::function<Component*()> get;
    std::function<bool(Component*)> set;  // false when the component is of the wrong type
    const std::type_info* type = nullptr;
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    template <class T>
    void operator()(const char* name, T& field) {
        if constexpr (std::is_same_v<T, GameObject*>) {
            ObjectRef(name, field);
        } else if constexpr (std::is_pointer_v<T> &&
                             std::is_base_of_v<Component, std::remove_pointer_t<T>>) {
            ComponentRef(name, MakeSlot(field));
        } else if constexpr (IsPointerVector<T>::value) {
            using E = typename T::value_type;
            if (const nlohmann::json* j = ValueFor(name)) {
                if (!j->is_array()) {
                    TypeError(name, "an array");
                    return;
                }
                field.assign(j->size(), nullptr);
            }
            for (size_t i = 0; i < field.size(); ++i) {
                std::string item = std::string(name) + "/" + std::to_string(i);
                if constexpr (std::is_same_v<E, GameObject*>)
                    ObjectRef(item.c_str(), field[i]);
                else
                    ComponentRef(item.c_str(), MakeSlot(field[i]));
            }
        } else {
            if (const nlohmann::json* j = ValueFor(name)) ReadValue(name, *j, field);
        }
    }

    // The JSON of a field when reading; null when the field is absent or not reading.
    virtual const nlohmann::json* ValueFor(const char* name) { (void)name; return nullptr; }
    virtual void ObjectRef(const char* name, GameObject*& slot) = 0;
    virtual void ComponentRef(const char* name, ComponentSlot slot) = 0;
    virtual void TypeError(const char* name, const char* expected) { (void)name; (void)expected; }

private:
    template <class T>
    struct IsPointerVector : std::false_type {};
    template <class E>
    struct IsPointerVector<std::vector<E*>> : std::true_type {};

    template <class C>
    static ComponentSlot MakeSlot(C*& f) {
        ComponentSlot s;
        s.get = [&f]() -> Component* { return f; };
        s.set = [&f](Component* c) {
            if (!c) {
                f = nullptr;
                return true;
            }
            C* typed = dynamic_cast<C*>(c);
            if (!typed) return false;
            f = typed;
            return true;
        };
        s.type = &typeid(C);
        return s;
    }

    template <class T>
    void ReadValue(const char* name, const nlohmann::json& j, T& field) {
        try {
            if constexpr (std::is_enum_v<T>) {
                field = static_cast<T>(j.get<int>());
            } else {
                field = j.get<T>();
            }
        } catch (const std::exception&) {
            TypeError(name, "a value of the field's type");
        }
    }
};

// JSON forms of the math types: [x, y], [x, y, z], [x, y, z, w]; a rotation may
// also be given as three Euler angles in degrees.
void to_json(nlohmann::json& j, const Vec2& v);
void from_json(const nlohmann::json& j, Vec2& v);
void to_json(nlohmann::json& j, const Vec3& v);
void from_json(const nlohmann::json& j, Vec3& v);
void to_json(nlohmann::json& j, const Vec4& v);
void from_json(const nlohmann::json& j, Vec4& v);
void to_json(nlohmann::json& j, const Quat& q);
void from_json(const nlohmann::json& j, Quat& q);

}  // namespace platform
