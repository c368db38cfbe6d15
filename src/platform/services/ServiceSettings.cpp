#include "platform/services/ServiceSettings.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/assets/Assets.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"

namespace platform {
namespace {
constexpr const char* kDefaultsAsset = "Vantu/ServiceDefaults";
constexpr const char* kFileName = "services.json";

// The conversion comes before the assignment, so one that throws leaves the old value in out.
template <class T>
bool Take(const nlohmann::json& v, T& out) {
    try {
        out = v.get<T>();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// What each kind of setting accepts; a number given as text on the command line was
// already parsed as a number.
bool Fits(const nlohmann::json& v, bool&) { return v.is_boolean(); }
// Whole numbers fit too, so adCountdown=3 works.
bool Fits(const nlohmann::json& v, float&) { return v.is_number(); }
// Refuses 2.0, which parses as a floating-point number.
bool Fits(const nlohmann::json& v, int&) { return v.is_number_integer(); }
bool Fits(const nlohmann::json& v, std::string&) { return v.is_string(); }

// Every setting but the keys, each once by name; writing and reading walk this list.
template <class Settings, class F>
void EachSetting(Settings& s, F&& f) {
    // A const Settings yields const references for ToJson, a plain one writable references for
    // Set. A member missing here can be neither loaded nor written out.
    f("analyticsAvailable", s.analyticsAvailable);
    f("analyticsStartThrows", s.analyticsStartThrows);
    f("adInitDelay", s.adInitDelay);
    f("adLoadLatency", s.adLoadLatency);
    f("adFillRate", s.adFillRate);
    f("adLoadFailures", s.adLoadFailures);
    f("adCountdown", s.adCountdown);
    f("adRevenue", s.adRevenue);
    f("adAutoClose", s.adAutoClose);
    f("adReportsHidden", s.adReportsHidden);
    f("adCountryCode", s.adCountryCode);
    f("adHasUserConsent", s.adHasUserConsent);
    f("adConsentDialogState", s.adConsentDialogState);
    f("reachable", s.reachable);
    f("pretendVibrator", s.pretendVibrator);
    f("language", s.language);
    f("privacyPolicyUrl", s.privacyPolicyUrl);
    f("reviewRequestError", s.reviewRequestError);
    f("reviewLaunchError", s.reviewLaunchError);
    f("reviewAutoClose", s.reviewAutoClose);
}

// "true", "0.5", "US": a value written on the command line.
nlohmann::json ParseValue(const std::string& text) {
    std::optional<nlohmann::json> j = ParseJson(text);
    // Text that is not JSON, such as US, stays a string; so do objects and arrays, since no listed
    // setting takes one.
    if (!j || j->is_object() || j->is_array()) return text;
    return *j;
}
}  // namespace

ServiceSettings& ServiceSettings::Get() {
    static ServiceSettings* s = [] {
        auto* settings = new ServiceSettings();
        return settings;
    }();
    static bool loaded = false;
    if (!loaded) {
        // Set before the call because Reload calls Get; otherwise the two would recurse without
        // end.
        loaded = true;
        Reload();
    }
    return *s;
}

void ServiceSettings::Reload() {
    ServiceSettings& s = Get();
    // Assigning into the same object keeps references from Get valid, but drops whatever Apply had
    // set.
    s = ServiceSettings();
    if (auto defaults = Assets::LoadJson(kDefaultsAsset)) s.ApplyJson(*defaults, kDefaultsAsset);
    const auto file = DataFolder::Path() / kFileName;
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<nlohmann::json> j = ParseJson(text.str(), &error);
    if (!j || !j->is_object()) {
        Log::Error(std::string("Service settings are not a JSON object, using defaults: ") +
                   file.string() + (j ? "" : " (" + error + ")"));
        return;
    }
    s.ApplyJson(*j, file.string());
}

void ServiceSettings::ApplyJson(const nlohmann::json& j, const std::string& source) {
    if (!j.is_object()) {
        Log::Error("Service settings are not a JSON object: " + source);
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Merged entry by entry: a file that names one key keeps the asset's others. A "keys" that
        // is not an object falls through to Set, which does not know the name, and so causes the
        // warning.
        if (it.key() == "keys" && it->is_object()) {
            for (auto k = it->begin(); k != it->end(); ++k) {
                if (k->is_string())
                    keys[k.key()] = k->get<std::string>();
                else
                    Log::Warning("Service setting keys." + k.key() + " is not a text (" + source +
                                 ")");
            }
            continue;
        }
        if (!Set(it.key(), *it))
            Log::Warning("Service setting " + it.key() + " is unknown or of the wrong type (" +
                         source + ")");
    }
}

bool ServiceSettings::Apply(const std::string& assignment) {
    // The first = splits, so a value may contain more of them; "=5" has no name and is refused.
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
        Log::Error("Service setting needs name=value: " + assignment);
        return false;
    }
    const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
    if (name.rfind("keys.", 0) == 0) {
        // Stored as plain text without ParseValue, so keys.x=123 stays "123".
        keys[name.substr(5)] = value;
        return true;
    }
    if (!Set(name, ParseValue(value))) {
        Log::Error("Service setting " + name + " is unknown or of the wrong type: " + value);
        return false;
    }
    return true;
}

void ServiceSettings::ApplyCommandLine(int argc, char** argv) {
    // The bound leaves a final --service without a value alone; ++i steps over the value just
    // used.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--service") == 0) Apply(argv[++i]);
}

std::string ServiceSettings::Key(const std::string& name) const {
    auto it = keys.find(name);
    return it == keys.end() ? std::string() : it->second;
}

nlohmann::json ServiceSettings::ToJson() const {
    nlohmann::json j = nlohmann::json::object();
    EachSetting(*this, [&j](const char* name, const auto& value) { j[name] = value; });
    j["keys"] = keys;
    return j;
}

// False covers both an unknown name and a value of the wrong type; in either case no member
// changes.
bool ServiceSettings::Set(const std::string& n, const nlohmann::json& v) {
    bool known = false, taken = false;
    EachSetting(*this, [&](const char* name, auto& field) {
        if (known || n != name) return;
        known = true;
        taken = Fits(v, field) && Take(v, field);
    });
    return taken;
}

}  // namespace platform
