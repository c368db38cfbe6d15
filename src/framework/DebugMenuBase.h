#pragma once
// The hidden developer menu: versions, rendered resolution, the six test-group slots, a
// frame-rate display toggle, the mediation debugger and level stepping.
#include <functional>

#include "platform/core/Component.h"

namespace platform {
class Label;
class Toggle;
class Button;
class GameObject;
}  // namespace platform

namespace vantu {

class SystemService;

class DebugMenuBase : public platform::ComponentT<DebugMenuBase> {
public:
    static constexpr const char* kTypeName = "DebugMenuBase";

    platform::GameObject* visibleRoot = nullptr;
    platform::Label* versionsText = nullptr;
    platform::Label* resolutionText = nullptr;
    platform::Label* testGroupText = nullptr;
    platform::Toggle* fpsToggle = nullptr;
    platform::Button* mediationDebuggerButton = nullptr;
    platform::Button* closeButton = nullptr;
    platform::Button* nextLevelButton = nullptr;
    platform::Button* prevLevelButton = nullptr;
    SystemService* systemService = nullptr;

    // The game's level stepping (the framework does not know the game's record):
    // adds the step to the saved level and restarts the current level.
    static inline std::function<void(int step)> levelStepper;

    void ManualStart(SystemService* service);
    void Show();
    void Hide();
    void UpdateResolutionText();
    void OnClickMediationDebugger();
    void OnClickClose() { Hide(); }
    void OnToggleFpsView(bool on);
    void NextLevel();
    void PrevLevel();

    int UpdateOrder() const override { return 900; }
    void Update() override;
    void Reflect(platform::FieldVisitor& v) override;
};

}  // namespace vantu
