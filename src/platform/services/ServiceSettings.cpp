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

template <class T>
bool Take(const nlohmann::json& v, T& out) {
    try {
        out = v.get<T>();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// "true", "0.5", "US": a value written on the command line.
nlohmann::json ParseValue(const std::string& text) {
    std::optional<nlohmann::json> j = ParseJson(text);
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
        loaded = true;
        Reload();
    }
    return *s;
}

void ServiceSettings::Reload() {
    ServiceSettings& s = Get();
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
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
        Log::Error("Service setting needs name=value: " + assignment);
        return false;
    }
    const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
    if (name.rfind("keys.", 0) == 0) {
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
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--service") == 0) Apply(argv[++i]);
}

std::string ServiceSettings::Key(const std::string& name) const {
    auto it = keys.find(name);
    return it == keys.end() ? std::string() : it->second;
}

nlohmann::json ServiceSettings::ToJson() const {
    return {{"analyticsAvailable", analyticsAvailable},
            {"analyticsStartThrows", analyticsStartThrows},
            {"adInitDelay", adInitDelay},
            {"adLoadLatency", adLoadLatency},
            {"adFillRate", adFillRate},
            {"adLoadFailures", adLoadFailures},
            {"adCountdown", adCountdown},
            {"adRevenue", adRevenue},
            {"adAutoClose", adAutoClose},
            {"adReportsHidden", adReportsHidden},
            {"adCountryCode", adCountryCode},
            {"adHasUserConsent", adHasUserConsent},
            {"adConsentDialogState", adConsentDialogState},
            {"reachable", reachable},
            {"pretendVibrator", pretendVibrator},
            {"language", language},
            {"privacyPolicyUrl", privacyPolicyUrl},
            {"reviewRequestError", reviewRequestError},
            {"reviewLaunchError", reviewLaunchError},
            {"reviewAutoClose", reviewAutoClose},
            {"keys", keys}};
}

bool ServiceSettings::Set(const std::string& n, const nlohmann::json& v) {
    // Numbers given as text on the command line still parse as numbers above.
    if (n == "analyticsAvailable") return Take(v, analyticsAvailable);
    if (n == "analyticsStartThrows") return Take(v, analyticsStartThrows);
    if (n == "adInitDelay") return v.is_number() && Take(v, adInitDelay);
    if (n == "adLoadLatency") return v.is_number() && Take(v, adLoadLatency);
    if (n == "adFillRate") return v.is_number() && Take(v, adFillRate);
    if (n == "adLoadFailures") return v.is_number_integer() && Take(v, adLoadFailures);
    if (n == "adCountdown") return v.is_number() && Take(v, adCountdown);
    if (n == "adRevenue") return v.is_number() && Take(v, adRevenue);
    if (n == "adAutoClose") return v.is_boolean() && Take(v, adAutoClose);
    if (n == "adReportsHidden") return v.is_boolean() && Take(v, adReportsHidden);
    if (n == "adCountryCode") return v.is_string() && Take(v, adCountryCode);
    if (n == "adHasUserConsent") return v.is_boolean() && Take(v, adHasUserConsent);
    if (n == "adConsentDialogState") return v.is_string() && Take(v, adConsentDialogState);
    if (n == "reachable") return v.is_boolean() && Take(v, reachable);
    if (n == "pretendVibrator") return v.is_boolean() && Take(v, pretendVibrator);
    if (n == "language") return v.is_string() && Take(v, language);
    if (n == "privacyPolicyUrl") return v.is_string() && Take(v, privacyPolicyUrl);
    if (n == "reviewRequestError") return v.is_string() && Take(v, reviewRequestError);
    if (n == "reviewLaunchError") return v.is_string() && Take(v, reviewLaunchError);
    if (n == "reviewAutoClose") return v.is_boolean() && Take(v, reviewAutoClose);
    return false;
}

}  // namespace platform
