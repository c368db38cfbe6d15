#pragma once
// An on-screen frame-rate display: smoothed average and a power mean that follows spikes.
#include <string>

#include "platform/core/Component.h"

namespace platform {
class Label;
}

namespace vantu {

class SystemService;

class FpsView : public platform::ComponentT<FpsView> {
public:
    static constexpr const char* kTypeName = "FpsView";

    platform::Label* text = nullptr;
    float spikePower = 8;
    float interpolation = 0.05f;
    SystemService* systemService = nullptr;
    float frameTime = 0, frameTimePowered = 0;

    void Show(SystemService* service);
    void Hide();
    // One frame of dt seconds.
    void Step(float dt);
    std::string Text() const;

    int UpdateOrder() const override { return 900; }
    void Update() override;
    void Reflect(platform::FieldVisitor& v) override;
};

}  // namespace vantu
