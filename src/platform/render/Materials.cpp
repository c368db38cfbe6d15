/*
 * Turns JSON assets into shared materials, held in one cache keyed by resource path. Load parses a
 * path on its first request and then hands out the same object, and Reload overwrites that object
 * in place, so holders of the pointer see the change. Both go through FromJson, which reports
 * failure as null plus a reason; Load replaces that null with an error material, while Reload
 * leaves the cached one alone.
 */
#include "platform/render/Materials.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/core/FieldVisitor.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"

namespace platform {

namespace {
std::map<std::string, std::shared_ptr<Material>>& Cache() {
    static std::map<std::string, std::shared_ptr<Material>> c;
    return c;
}
}  // namespace

std::shared_ptr<Material> Materials::FromJson(const nlohmann::json& j, const std::string& name,
                                              std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Material> {
        if (error) *error = why;
        return nullptr;
    };
    if (!j.is_object()) return fail("not an object");
    // The JSON library throws when a field has the wrong type, such as a number for "name"; the
    // catch below turns that into a failure message.
    try {
        auto m = std::make_shared<Material>(j.value("name", name), j.value("shader", "Lit"));
        if (m->shader != "Lit" && m->shader != "Unlit")
            return fail("unknown shader \"" + m->shader + "\"");
        m->transparent = j.value("transparent", false);
        if (auto c = j.find("colors"); c != j.end()) {
            if (!c->is_object()) return fail("/colors is not an object");
            for (auto it = c->begin(); it != c->end(); ++it) {
                // Starting from ones makes alpha optional: [1, 0.5, 0] gives alpha 1. Elements
                // after the fourth are ignored.
                Vec4 v{1, 1, 1, 1};
                if (!it.value().is_array() || it.value().size() < 3)
                    return fail("/colors/" + it.key() + " is not [r, g, b, a]");
                for (size_t i = 0; i < it.value().size() && i < 4; ++i)
                    v[static_cast<int>(i)] = it.value()[i].get<float>();
                // Keys come in sorted order, so when both tint names are given, _Color is set
                // after _BaseColor and wins.
                m->SetColor(it.key(), v);
            }
        }
        // An option's object switches it on; false (or no field) leaves it off.
        auto option = [&](const char* key, bool& on, auto&& read) -> bool {
            auto o = j.find(key);
            if (o == j.end() || o->is_boolean()) {
                on = o != j.end() && o->get<bool>();
                return true;
            }
            if (!o->is_object()) return false;
            // Giving the object is enough to switch the option on: {"spacing": 0.2} turns marks on
            // with spacing 0.2 and leaves the other fields at their defaults.
            on = o->value("on", true);
            read(*o);
            return true;
        };
        if (!option("marks", m->marks.on, [&](const nlohmann::json& o) {
                m->marks.spacing = o.value("spacing", m->marks.spacing);
                m->marks.strength = o.value("strength", m->marks.strength);
                m->marks.lineWidth = o.value("lineWidth", m->marks.lineWidth);
            }))
            return fail("/marks is not an object");
        // Checked only when marks are on, so a switched-off block may hold any spacing.
        if (m->marks.on && !(m->marks.spacing > 0)) return fail("/marks/spacing must be above 0");
        if (!option("waves", m->waves.on, [&](const nlohmann::json& o) {
                m->waves.scale = o.value("scale", m->waves.scale);
                m->waves.speed = o.value("speed", m->waves.speed);
                m->waves.strength = o.value("strength", m->waves.strength);
            }))
            return fail("/waves is not an object");
        if (auto t = j.find("mainTexture"); t != j.end() && t->is_string()) {
            m->mainTexture = Texture::Load(t->get<std::string>());
        }
        return m;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

std::shared_ptr<Material> Materials::Load(const std::string& resourcePath) {
    auto& cache = Cache();
    if (auto it = cache.find(resourcePath); it != cache.end()) return it->second;
    std::shared_ptr<Material> m;
    auto slash = resourcePath.find_last_of('/');
    // "Materials/24/8" gives "8", the name used when the JSON has none.
    std::string base = slash == std::string::npos ? resourcePath : resourcePath.substr(slash + 1);
    if (auto j = Assets::LoadJson(resourcePath)) {
        std::string error;
        m = FromJson(*j, base, &error);
        if (!m) Log::Error("Material " + resourcePath + " is invalid: " + error);
    } else {
        Log::Error("Material not found: " + resourcePath);
    }
    if (!m) {
        m = Material::ErrorMaterial();
        // ErrorMaterial makes a new object on each call, so this renaming touches no other failed
        // path.
        m->name = base;
    }
    // Failures are cached too: a bad path logs once, then gives the same error material until
    // Reload or ClearCache.
    cache[resourcePath] = m;
    return m;
}

std::vector<std::shared_ptr<Material>> Materials::LoadFolder(const std::string& folder) {
    std::vector<std::shared_ptr<Material>> out;
    for (const auto& path : Assets::List(folder)) out.push_back(Load(path));
    return out;
}

// Materials still held elsewhere live on, but a later Load makes a new object and Reload no longer
// reaches the old one.
void Materials::ClearCache() { Cache().clear(); }

bool Materials::Reload(const std::string& resourcePath, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    auto text = Assets::LoadText(resourcePath, true);
    if (!text) return fail("cannot be read");
    std::string parseError;
    std::optional<nlohmann::json> parsed = ParseJson(*text, &parseError);
    if (!parsed) return fail(parseError);
    const nlohmann::json& j = *parsed;
    auto slash = resourcePath.find_last_of('/');
    std::string base = slash == std::string::npos ? resourcePath : resourcePath.substr(slash + 1);
    std::shared_ptr<Material> fresh = FromJson(j, base, error);
    if (!fresh) return false;
    auto& cache = Cache();
    // Assigning through the pointer keeps the object's address. It copies every field, isFallback
    // included, so an error material cached earlier becomes a normal one once its asset parses.
    if (auto it = cache.find(resourcePath); it != cache.end()) *it->second = *fresh;
    return true;
}

}  // namespace platform
