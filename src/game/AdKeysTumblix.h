#pragma once
// The product's ad and attribution keys. They are settings (the service settings' "keys"
// table, with defaults in the asset "Vantu/ServiceDefaults"), never literals in code.
#include "framework/AdKeys.h"

namespace tumblix {

class AdKeysTumblix : public vantu::AdKeys {
public:
    std::optional<std::string> MediationSdkKey() const override { return Get("mediationSdkKey"); }
    std::optional<std::string> InterstitialAdUnitId() const override {
        return Get("interstitialAdUnitId");
    }
    std::optional<std::string> RewardedAdUnitId() const override { return Get("rewardedAdUnitId"); }
    std::optional<std::string> BannerAdUnitId() const override { return Get("bannerAdUnitId"); }
    std::optional<std::string> InstallTrackerApiKey() const override {
        return Get("installTrackerApiKey");
    }
    std::optional<std::string> AttributionAppToken() const override {
        return Get("attributionAppToken");
    }

    // Makes this the holder AdKeys::Instantiate() returns.
    static void Register();

private:
    static std::optional<std::string> Get(const char* name);
};

}  // namespace tumblix
