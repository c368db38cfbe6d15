#pragma once
// Type name -> constructor, so prefabs can name components. Each library registers its
// components once (a static registrar in its .cpp, or an explicit Register call).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace platform {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static void Register(const std::string& typeName, Factory factory);
    template <class T>
    static void Register(const std::string& typeName) {
        Register(typeName, [] { return std::make_unique<T>(); });
    }
    template <class T>
    static void Register() {
        Register<T>(T::kTypeName);
    }
    // Null when the name is unknown.
    static std::unique_ptr<Component> Create(const std::string& typeName);
    static bool Has(const std::string& typeName);
    static std::vector<std::string> Names();
};

// `static ComponentRegistrar<Spin> reg;` in a .cpp registers at start-up. Static
// libraries drop unreferenced objects, so each library also offers a Register*() call.
template <class T>
struct ComponentRegistrar {
    ComponentRegistrar() { ComponentRegistry::Register<T>(); }
};

}  // namespace platform
