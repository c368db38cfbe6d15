#pragma once
// Starts the ad-mediation, attribution and install-tracking SDKs with the product's keys,
// makes the banner once the mediation SDK is ready and forwards ad revenue to attribution.
#include <memory>
#include <string>

#include "framework/AdKeys.h"
#include "platform/core/Component.h"
#include "platform/services/AdNetwork.h"

namespace vantu {

class HiddenCommand;

class ScalabilityAdWrapper : public platform::ComponentT<ScalabilityAdWrapper> {
public:
    static constexpr const char* kTypeName = "ScalabilityAdWrapper";

    ScalabilityAdWrapper() = default;
    ScalabilityAdWrapper(const ScalabilityAdWrapper& o);
    ~ScalabilityAdWrapper() override;

    HiddenCommand* hiddenCommand = nullptr;
    bool bannerEnabled = true;
    bool bannerInitComplete = false;
    bool mediationSdkInitComplete = false;

    void Start();
    int UpdateOrder() const override { return -50; }
    void Update() override;
    void OnMediationSdkInitialized(const platform::AdNetwork::SdkConfiguration& configuration);
    void OnRevenuePaid(const std::string& adUnitId, const platform::AdNetwork::AdInfo& info);
    const AdKeys* adKeys() const { return _adKeys.get(); }

    void Reflect(platform::FieldVisitor& v) override;
    void OnDestroy() override;

private:
    void Unsubscribe();
    std::unique_ptr<AdKeys> _adKeys;
    bool _started = false;
    int _initId = 0, _revenueIds[3] = {0, 0, 0};
};

}  // namespace vantu
