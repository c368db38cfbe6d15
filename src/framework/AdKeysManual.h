/*
 * Carries keys handed in by the caller as plain strings and answers the AdKeys getters from them.
 * The strings are public, so a key set after construction shows up in the next getter call.
 */
#pragma once
// Keys supplied at run time; never chosen by the factory.
#include "framework/AdKeys.h"

namespace vantu {

class AdKeysManual : public AdKeys {
public:
    AdKeysManual() = default;
    AdKeysManual(std::string mediationSdkKey, std::string interstitialAdUnitId,
                 std::string rewardedAdUnitId, std::string bannerAdUnitId,
                 std::string installTrackerApiKey)
        : mediationSdkKey(std::move(mediationSdkKey)),
          interstitialAdUnitId(std::move(interstitialAdUnitId)),
          rewardedAdUnitId(std::move(rewardedAdUnitId)),
          bannerAdUnitId(std::move(bannerAdUnitId)),
          installTrackerApiKey(std::move(installTrackerApiKey)) {}

    // The optional that the getters return holds a value even when the string is empty, so a
    // caller must test for empty text as well as for an absent value.
    std::optional<std::string> MediationSdkKey() const override { return mediationSdkKey; }
    std::optional<std::string> InterstitialAdUnitId() const override {
        return interstitialAdUnitId;
    }
    std::optional<std::string> RewardedAdUnitId() const override { return rewardedAdUnitId; }
    std::optional<std::string> BannerAdUnitId() const override { return bannerAdUnitId; }
    std::optional<std::string> InstallTrackerApiKey() const override {
        return installTrackerApiKey;
    }

    std::string mediationSdkKey, interstitialAdUnitId, rewardedAdUnitId, bannerAdUnitId,
        installTrackerApiKey;
};

}  // namespace vantu
