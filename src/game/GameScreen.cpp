/*
 * Works on the buttons, labels and displays that Main holds, reading them from the Main passed to
 * each call and skipping those the scene left unset. Its one piece of state is the unplayable
 * reason, which ShowUnplayable sets and HideMessage clears.
 */
#include "game/GameScreen.h"

#include "game/CoreServices.h"
#include "game/LevelCompleteAnimation.h"
#include "game/Main.h"
#include "game/PowerGauge.h"
#include "game/SaveData.h"
#include "game/VibrationToggle.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace tumblix {

// The listeners hold Main by reference, so it must outlive the buttons' use of them. Call this
// once per scene: a second call would add a second set, and one tap would then act twice.
void GameScreen::WireControls(Main& main) const {
    if (main._retryButton) main._retryButton->onClick.AddListener([&main] { main.LevelReload(); });
    if (main._normalModeButton)
        main._normalModeButton->onClick.AddListener([&main] { main.SwitchInfinityMode(false); });
    if (main._infinityModeButton)
        if (auto* b = main._infinityModeButton->GetComponent<platform::Button>())
            b->onClick.AddListener([&main] { main.SwitchInfinityMode(true); });
}

void GameScreen::HideDebugControls(Main& main) const {
    SetActive(main._nextDebugButton, false);
    SetActive(main._prevDebugButton, false);
    SetActive(main._powerGauge, false);
}

void GameScreen::PrepareAtStart(Main& main, const SaveData& save) const {
    if (main._vibrationToggle)
        main._vibrationToggle->ManualStart(save.vibrationEnabled, [](bool on) {
            // The hub is looked up at each toggle instead of being captured, so the choice goes to
            // the current context's hub and is dropped when there is none.
            if (CoreServices::Instance) CoreServices::Instance->SetEnableVibration(on);
        });
    HideAtStart(main);
}

void GameScreen::HideAtStart(Main& main) const {
    SetActive(main._goalEffect, false);
    SetActive(main._levelComplete, false);
    SetActive(main._levelCompleteAnimation, false);
    SetActive(main._vibrationToggle, false);
    SetActive(main._infinityModeButton, false);
}

void GameScreen::ShowLevelLabel(Main& main, int level) const {
    // Levels count from 0 in code and from 1 on screen: level 0 shows as 1.
    if (main._levelText) main._levelText->text = "关卡 " + std::to_string(level + 1);
}

void GameScreen::ShowUnplayable(Main& main, const std::string& text, const std::string& reason) {
    // Stored before the check below, so the reason can be read even when the scene has no message
    // text.
    _unplayableReason = reason;
    if (!main._messageText) return;
    main._messageText->text = text + Main::quitHint;
    main._messageText->gameObject()->SetActive(true);
}

void GameScreen::HideMessage(Main& main) {
    _unplayableReason.clear();
    SetActive(main._messageText, false);
}

}  // namespace tumblix
