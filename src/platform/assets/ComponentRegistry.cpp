/*
 * Keeps a name-sorted map of component factories, which Register fills and Create calls for a new
 * component.
 */
#include "platform/assets/ComponentRegistry.h"

#include <mutex>

namespace platform {
namespace {
std::map<std::string, ComponentRegistry::Factory>& Map() {
    // Built on first use, so static registrars in other files can run in any order.
    static std::map<std::string, ComponentRegistry::Factory> m;
    return m;
}
}  // namespace

void ComponentRegistry::Register(const std::string& typeName, Factory factory) {
    // A second registration under the same name replaces the first.
    Map()[typeName] = std::move(factory);
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) {
    auto it = Map().find(typeName);
    return it == Map().end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(const std::string& typeName) { return Map().count(typeName) != 0; }

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Map()) out.push_back(k);
    return out;
}

}  // namespace platform
