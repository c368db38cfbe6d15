/*
 * Runs the endless mode's steps on the Main passed in: offering it, switching to it, keeping its
 * best score and restarting after a death. UnlockCheck opens the offer and stops time; OnEnter or
 * OnSkip closes it and starts time again. Switch applies the look through SetMode, then resets the
 * level and reports the start of an endless run. CoRestart and CoIntro are sequences that pause
 * between steps, so they watch the player through an object handle. The best score is held here
 * and copied to the save when it is higher than the saved one.
 */
#include "game/InfinityFlow.h"

#include <string>

#include "framework/InvariantNumber.h"
#include "framework/SystemService.h"
#include "game/CoreServices.h"
#include "game/GameRuleUtilities.h"
#include "game/GameScreen.h"
#include "game/Main.h"
#include "game/PlayerObj.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "game/VibrationToggle.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/sequence/ManualCoroutine.h"
#include "platform/sequence/Sequences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"

namespace tumblix {
namespace {
using Wait = platform::ManualCoroutine::Wait;
}  // namespace

bool InfinityFlow::UnlockCheck(Main& main) {
    SaveData& save = *CoreServices::Instance->SaveData();
    // Below level 5 nothing is touched, not even the mode button.
    if (save.level < _levelToUnlockInfinity) return false;
    bool opened = false;
    if (!save.unlockInfinity) {
        if (main._enterInfinity) {
            // The listener kept from an earlier offer goes first, so that one click does not run
            // the handler twice.
            main._enterInfinity->onClick.RemoveListener(_enterListener);
            _enterListener =
                main._enterInfinity->onClick.AddListener([&main] { main.OnEnterInfinity(); });
        }
        if (main._skipInfinity) {
            main._skipInfinity->onClick.RemoveListener(_skipListener);
            _skipListener =
                main._skipInfinity->onClick.AddListener([&main] { main.OnSkipInfinity(); });
        }
        GameScreen::SetActive(main._unlockDialog, true);
        // Time stays stopped until OnEnter or OnSkip sets the scale back to 1; any other way of
        // closing the dialog has to do the same.
        platform::Time::setTimeScale(0);
        // Saved when the dialog opens, not when it is answered, so quitting at this point does not
        // bring the offer up again.
        save.unlockInfinity = true;
        save.Save();
        opened = true;
    }
    GameScreen::SetActive(main._infinityModeButton, true);
    if (main._vibrationToggle)
        if (auto* rt = main._vibrationToggle->gameObject()->GetComponent<platform::RectTransform>())
            rt->anchoredPosition = {13.9f, -400};
    GameScreen::SetActive(main._infinityModeButtonBadge, !save.hasPlayInfinity);
    return opened;
}

void InfinityFlow::OnEnter(Main& main) {
    platform::Time::setTimeScale(1);
    GameScreen::SetActive(main._unlockDialog, false);
    main.SwitchInfinityMode(true);
    if (auto* service = CoreServices::Instance->SystemService())
        service->SendAnalyticsEvent(std::string("click_infinity_button"));
}

void InfinityFlow::OnSkip(Main& main) {
    platform::Time::setTimeScale(1);
    GameScreen::SetActive(main._unlockDialog, false);
    if (auto* service = CoreServices::Instance->SystemService())
        service->SendAnalyticsEvent(std::string("click_normal_button"));
}

void InfinityFlow::SetMode(Main& main, bool isInfinityMode) {
    GameScreen::SetActive(main._normalModeUi, !isInfinityMode);
    GameScreen::SetActive(main._infinityModeUi, isInfinityMode);
    // Colours are touched on a real change of mode, while the interface above is set on every
    // call. The test needs the old value of the static flag, which is why that flag is written
    // last.
    if (isInfinityMode != Main::infinityMode) {
        GameCameraRig& rig = main.cameraRig();
        // Both sea planes share one material of their own, made on the first change.
        if (!_seaMaterial && rig._mainSea) {
            auto* mainRenderer = rig._mainSea->GetComponent<platform::MeshRenderer>();
            if (mainRenderer && mainRenderer->material()) {
                _seaMaterial = mainRenderer->material()->Clone();
                mainRenderer->SetMaterial(_seaMaterial);
                if (rig._subSea)
                    if (auto* subRenderer = rig._subSea->GetComponent<platform::MeshRenderer>())
                        subRenderer->SetMaterial(_seaMaterial);
            }
        }
        if (_seaMaterial)
            _seaMaterial->SetColor(
                "_Color", isInfinityMode ? Main::_infinitySeaColor : Main::_normalSeaColor);
        platform::RenderSettings::fogColor =
            isInfinityMode ? Main::_infinityFogColor : Main::_normalFogColor;
    }
    Main::infinityMode = isInfinityMode;
}

void InfinityFlow::Switch(Main& main, bool isInfinityMode) {
    // A request made while main's sequence runs is dropped, not queued.
    if (main.sequenceRunning()) return;
    SetMode(main, isInfinityMode);
    main.Reset();
    if (isInfinityMode) CoreServices::Instance->OnInfinityLevelStart();
}

void InfinityFlow::AddPlayTime(float deltaTime) {
    if (!CoreServices::Instance->AdPlaying()) _interstitialTimer += deltaTime;
}

void InfinityFlow::ShowBestScore(Main& main) const {
    if (main._bestScoreText)
        main._bestScoreText->text = "BEST\n" + GameRuleUtilities::LogNumberToString(_bestScoreLogN);
}

void InfinityFlow::UpdateBestScore(Main& main, PlayerObj& player) {
    // Matching the best score is not a new best, so the text and the save stay as they are.
    if (player.logNumber <= _bestScoreLogN) return;
    _bestScoreLogN = player.logNumber;
    if (main._bestScoreText)
        main._bestScoreText->text =
            "BEST\n" + GameRuleUtilities::LogNumberToString(player.logNumber);
    SaveData& save = *CoreServices::Instance->SaveData();
    // The saved score can be higher than the one held here; it is never lowered.
    if (save.bestScoreLogN < _bestScoreLogN) {
        save.bestScoreLogN = _bestScoreLogN;
        save.Save();
    }
}

// Saves the best score and reports the run's end before the first pause, so neither depends on the
// waits and windows that follow. The level is reset after those have finished.
platform::CoSequence InfinityFlow::CoRestart(Main& main) {
    CoreServices* hub = CoreServices::Instance;
    SaveData& save = *hub->SaveData();
    if (save.bestScoreLogN < _bestScoreLogN) {
        save.bestScoreLogN = _bestScoreLogN;
        save.Save();
    }
    PlayerObj* player = main.Player();
    platform::ObjectHandle playerObject(player ? player->gameObject() : nullptr);
    hub->OnInfinityLevelEnd(player ? player->logNumber : 0);

    // The wait is measured on the player's own DeadTimer: a DeadWait of 2 gives 3.2 seconds.
    const float until = hub->RemoteConfig()->DeadWait() + 1.2f;
    // The handle is tested before the raw pointer is used. A player that is missing or destroyed
    // ends the wait at once.
    co_yield Wait(
        [player, playerObject, until] { return !playerObject || player->DeadTimer >= until; });
    co_yield hub->CoTryShowNoConnectionWindow();

    platform::Log::Info(
        "Interstitial Timer : " + vantu::InvariantNumber::Format(_interstitialTimer) +
        "   Interval For Infinity: " + std::to_string(main._interstitialIntervalForInfinity));
    if (_interstitialTimer >= static_cast<float>(main._interstitialIntervalForInfinity)) {
        co_yield hub->CoShowInterstitial("infinity");
        // Reset only if an ad was really shown. With an interval of 60 and a timer at 75, a failed
        // attempt leaves 75, so the next restart tries again.
        if ((hub->SystemService() && hub->SystemService()->LastAdShown())) _interstitialTimer = 0;
    }
    main.Reset();
    hub->OnInfinityLevelStart();
    // Cleared as the last step, so main keeps its handle to the sequence until the new run has
    // started.
    main._sequence = platform::SequenceHandle();
}

platform::CoSequence InfinityFlow::CoIntro(Main& main) {
    // The player is looked up after this pause, not when the sequence is created.
    co_yield nullptr;
    PlayerObj* player = main.Player();
    platform::ObjectHandle playerObject(player ? player->gameObject() : nullptr);
    GameScreen::SetActive(playerObject.Get(), false);
    GameScreen::SetActive(main._introAnim, true);
    co_yield Wait(2.5f);

    // Get is called afresh here, since the player may have gone during the 2.5 seconds.
    GameScreen::SetActive(playerObject.Get(), true);
    GameScreen::SetActive(main._introAnim, false);
    SaveData& save = *CoreServices::Instance->SaveData();
    // Set after the intro has played through. If Stop cuts the intro short, the flag stays false
    // and UnlockCheck goes on showing the badge.
    if (!save.hasPlayInfinity) {
        save.hasPlayInfinity = true;
        save.Save();
    }
}

void InfinityFlow::StartIntro(Main& main) {
    _introSequence = platform::Sequences::Start(CoIntro(main));
}

}  // namespace tumblix
