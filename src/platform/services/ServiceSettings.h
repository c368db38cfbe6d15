#pragma once
// What the service stand-ins do: delays, fill rate, forced failures, consent, country,
// reachability, language, and the product's keys and ids. Defaults come from the asset
// "Vantu/ServiceDefaults", then "services.json" in the data folder, then the command line
// ("--service name=value"), so tests and demos can steer every stand-in.
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace platform {

class ServiceSettings {
public:
    static ServiceSettings& Get();
    // Back to the built-in values, then the asset and the data-folder file.
    static void Reload();
    // Applies one "name=value" text; false (logged) for a bad one.
    bool Apply(const std::string& assignment);
    // Takes every "--service name=value" pair; leaves the other arguments alone.
    void ApplyCommandLine(int argc, char** argv);
    // Members of a JSON object; members of a wrong type are logged and skipped.
    void ApplyJson(const nlohmann::json& j, const std::string& source);
    // Every setting by name, as ApplyJson reads it back (a recording keeps this).
    nlohmann::json ToJson() const;

    // Analytics.
    bool analyticsAvailable = true;
    bool analyticsStartThrows = false;
    // Ad network.
    float adInitDelay = 0.5f;
    float adLoadLatency = 1.0f;
    float adFillRate = 1.0f;
    int adLoadFailures = 0;  // the first n loads fail
    float adCountdown = 5.0f;
    float adRevenue = 0.0025f;
    bool adAutoClose = false;     // closes the placeholder when its countdown ends (headless)
    bool adReportsHidden = true;  // false: an ad that never reports its end
    std::string adCountryCode = "US";
    bool adHasUserConsent = false;
    std::string adConsentDialogState = "DoesNotApply";  // Unknown, Applies, DoesNotApply
    // Device.
    bool reachable = true;
    bool pretendVibrator = false;
    std::string language;  // empty: from the locale environment
    std::string privacyPolicyUrl;
    // Review prompt: error code names to force ("" for none).
    std::string reviewRequestError;
    std::string reviewLaunchError;
    bool reviewAutoClose = false;
    // Keys and ids by name (mediationSdkKey, interstitialAdUnitId, ...).
    std::map<std::string, std::string> keys;

    std::string Key(const std::string& name) const;

private:
    bool Set(const std::string& name, const nlohmann::json& value);
};

}  // namespace platform
