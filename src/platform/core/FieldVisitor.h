#pragma once
// One list of fields per component serves prefab loading (values and references read
// from the asset) and cloning (references re-targeted into the copy).
//
//   void Reflect(FieldVisitor& v) override {
//       v("speed", speed);            // numbers, bools, texts, vectors, lists of those
//       v("road", roadGenerator);     // a component pointer: "@Road#RoadGenerator"
//       v("target", targetObject);    // a GameObject pointer: "@Road/Start"
//   }
//
// The visitor knows no file format, so this header stays cheap for every component.
// A field of a type of its own (a struct with a JSON form) is read through
// FieldVisitor::ReadJson<T>, defined in "platform/core/FieldJson.h" with FieldSource:
// the .cpp holding such a Reflect includes that header.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

class Component;
class GameObject;
// One field's value as the reading visitor has it; opened by "platform/core/FieldJson.h".
struct FieldSource;

// Access to one component-pointer field without knowing its static type.
struct ComponentSlot {
    std::function<Component*()> get;
    std::function<bool(Component*)> set;  // false when the component is of the wrong type
    const std::type_info* type = nullptr;
};

class FieldVisitor {
public:
    // Fills `field` from its source: null when it fits, else what was expected (a throw
    // counts as a value of the wrong type).
    using SourceReader = const char* (*)(const FieldSource& source, void* field);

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
            std::optional<size_t> size;
            if (!ListSize(name, size)) return;
            if (size) field.assign(*size, nullptr);
            for (size_t i = 0; i < field.size(); ++i) {
                std::string item = std::string(name) + "/" + std::to_string(i);
                if constexpr (std::is_same_v<E, GameObject*>)
                    ObjectRef(item.c_str(), field[i]);
                else
                    ComponentRef(item.c_str(), MakeSlot(field[i]));
            }
        } else if constexpr (std::is_enum_v<T>) {
            int value = static_cast<int>(field);
            Value(name, value);
            field = static_cast<T>(value);
        } else if constexpr (IsPlainValue<T>::value) {
            Value(name, field);
        } else {
            Value(name, static_cast<void*>(&field), &ReadJson<T>);
        }
    }

    // Plain values; a visitor that does not read leaves them alone.
    virtual void Value(const char*, bool&) {}
    virtual void Value(const char*, int&) {}
    virtual void Value(const char*, std::int64_t&) {}
    virtual void Value(const char*, float&) {}
    virtual void Value(const char*, double&) {}
    virtual void Value(const char*, std::string&) {}
    virtual void Value(const char*, Vec2&) {}
    virtual void Value(const char*, Vec3&) {}
    virtual void Value(const char*, Vec4&) {}
    virtual void Value(const char*, Quat&) {}
    virtual void Value(const char*, std::vector<int>&) {}
    virtual void Value(const char*, std::vector<float>&) {}
    virtual void Value(const char*, std::vector<std::string>&) {}
    virtual void Value(const char*, std::vector<Vec3>&) {}
    virtual void Value(const char*, std::vector<Vec4>&) {}
    // A value of a type of its own, filled by `read`.
    virtual void Value(const char*, void*, SourceReader) {}
    // A resource path the component loads from; a value that is not a text is ignored.
    virtual void AssetPath(const char*, const std::function<void(const std::string&)>&) {}

    // The length a reading visitor found for the list `name` (none: keep the list as
    // it is); false stops the walk, the visitor having reported why.
    virtual bool ListSize(const char*, std::optional<size_t>&) { return true; }
    virtual void ObjectRef(const char* name, GameObject*& slot) = 0;
    virtual void ComponentRef(const char* name, ComponentSlot slot) = 0;
    virtual void TypeError(const char*, const char*) {}

    template <class T>
    static const char* ReadJson(const FieldSource& source, void* field);

private:
    template <class T>
    struct IsPointerVector : std::false_type {};
    template <class E>
    struct IsPointerVector<std::vector<E*>> : std::true_type {};

    template <class T>
    struct IsPlainValue
        : std::bool_constant<
              std::is_same_v<T, bool> || std::is_same_v<T, int> ||
              std::is_same_v<T, std::int64_t> || std::is_same_v<T, float> ||
              std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
              std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4> ||
              std::is_same_v<T, Quat> || std::is_same_v<T, std::vector<int>> ||
              std::is_same_v<T, std::vector<float>> ||
              std::is_same_v<T, std::vector<std::string>> || std::is_same_v<T, std::vector<Vec3>> ||
              std::is_same_v<T, std::vector<Vec4>>> {};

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
};

}  // namespace platform
