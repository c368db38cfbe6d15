/*
 * Connects the developer menu's widgets to the system service and to the game's level stepping.
 * ManualStart has to run first: it stores the service, adds the listeners, fills in the test
 * groups and leaves the menu hidden. Show then refreshes the version and resolution texts, and
 * Update keeps the resolution current while the menu is visible. Widgets and service may each be
 * null, in which case the part that needs them is skipped.
 */
#include "framework/DebugMenuBase.h"

#include <cstdio>

#include "framework/InvariantNumber.h"
#include "framework/SystemService.h"
#include "platform/assets/Assets.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toggle.h"

namespace vantu {

void DebugMenuBase::Reflect(platform::FieldVisitor& v) {
    v("visibleRoot", visibleRoot);
    v("versionsText", versionsText);
    v("resolutionText", resolutionText);
    v("testGroupText", testGroupText);
    v("fpsToggle", fpsToggle);
    v("mediationDebuggerButton", mediationDebuggerButton);
    v("closeButton", closeButton);
    v("nextLevelButton", nextLevelButton);
    v("prevLevelButton", prevLevelButton);
}

// Meant to be called once: it adds listeners and removes none. The listeners capture this menu, so
// it must outlive their use.
void DebugMenuBase::ManualStart(SystemService* service) {
    systemService = service;
    if (fpsToggle) {
        // Puts the toggle in its off state without reporting a change to the service.
        fpsToggle->SetIsOnWithoutNotify(false);
        fpsToggle->onValueChanged.AddListener([this](bool on) { OnToggleFpsView(on); });
    }
    if (mediationDebuggerButton)
        mediationDebuggerButton->onClick.AddListener([this] { OnClickMediationDebugger(); });
    if (closeButton) closeButton->onClick.AddListener([this] { OnClickClose(); });
    if (nextLevelButton) nextLevelButton->onClick.AddListener([this] { NextLevel(); });
    if (prevLevelButton) prevLevelButton->onClick.AddListener([this] { PrevLevel(); });
    if (testGroupText) {
        std::string t;
        // A slot without a value, or a null service, still gets its line: with "b" in slot 0 and
        // nothing in slot 1 the text starts "0: b", then "1: ".
        for (int slot = 0; slot < 6; ++slot)
            t += std::to_string(slot) + ": " +
                 (service ? service->GetTestGroupRawValue(slot).value_or("") : std::string()) +
                 "\n";
        testGroupText->text = t;
    }
    Hide();
}

void DebugMenuBase::Show() {
    if (visibleRoot) visibleRoot->SetActive(true);
    if (versionsText) {
        // Stays empty when the asset is missing. Trailing line breaks are stripped, so the engine
        // version follows on the very next line.
        std::string build;
        if (platform::Assets::Exists("Vantu/buildVersion"))
            build = platform::Assets::LoadText("Vantu/buildVersion", true).value_or("");
        while (!build.empty() && (build.back() == '\n' || build.back() == '\r')) build.pop_back();
        versionsText->text = "app: " + platform::DeviceInfo::AppVersion() + "\nbuild: " + build +
                             "\n" + platform::DeviceInfo::EngineVersion();
    }
    UpdateResolutionText();
}

void DebugMenuBase::Hide() {
    if (visibleRoot) visibleRoot->SetActive(false);
}

void DebugMenuBase::UpdateResolutionText() {
    if (!resolutionText || !systemService) return;
    // Two 32-bit numbers of up to 11 characters, 8 fixed characters and the terminator need at
    // most 31 bytes.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d x %d dpi=", systemService->ScreenWidth(),
                  systemService->ScreenHeight());
    // The dpi is scaled like the rendered picture: 400 physical dpi at a render scale of 0.5 shows
    // as 200.
    resolutionText->text = buffer + InvariantNumber::Format(systemService->physicalDpi() *
                                                            systemService->renderScale());
}

void DebugMenuBase::Update() {
    // Refreshes on every 64th frame, roughly once a second at 60 frames per second, to avoid
    // rebuilding the text each frame.
    if (visibleRoot && visibleRoot->activeInHierarchy() && platform::Time::frameCount() % 64 == 0)
        UpdateResolutionText();
}

void DebugMenuBase::OnClickMediationDebugger() {
    if (systemService) systemService->ShowMediationDebugger();
    platform::Log::Info("Show MediationDebugger");
}

void DebugMenuBase::OnToggleFpsView(bool on) {
    if (systemService) systemService->SetEnableFpsView(on);
}

void DebugMenuBase::NextLevel() {
    // The stepper is static and empty until the game sets it; until then the button does nothing.
    if (levelStepper) levelStepper(1);
}

void DebugMenuBase::PrevLevel() {
    if (levelStepper) levelStepper(-1);
}

}  // namespace vantu
