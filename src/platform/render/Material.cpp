/*
 * Keeps a material's colours in a map by property name. Both tint names are folded onto the _Color
 * key on reads and writes, so _BaseColor is never a key.
 */
#include "platform/render/Material.h"

namespace platform {

namespace {
bool IsTint(const std::string& p) { return p == "_Color" || p == "_BaseColor"; }
}  // namespace

Material::Material(std::string n, std::string s) : name(std::move(n)), shader(std::move(s)) {}

Color Material::GetColor(const std::string& prop) const {
    auto it = _colors.find(IsTint(prop) ? "_Color" : prop);
    if (it != _colors.end()) return it->second;
    // An unset emission reads as black, so it adds nothing; other unset names read as white. The
    // read stores nothing in the map.
    return prop == "_EmissionColor" ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
}

void Material::SetColor(const std::string& prop, Color c) {
    _colors[IsTint(prop) ? "_Color" : prop] = c;
}

bool Material::HasProperty(const std::string& prop) const {
    return IsTint(prop) || prop == "_EmissionColor" || prop == "_MainTex" || _colors.count(prop);
}

Color Material::tint() const { return GetColor("_Color"); }
Color Material::emission() const { return GetColor("_EmissionColor"); }

std::shared_ptr<Material> Material::ErrorMaterial() {
    auto m = std::make_shared<Material>("Error", "Unlit");
    m->SetColor({1, 0, 1, 1});
    m->isFallback = true;
    return m;
}

}  // namespace platform
