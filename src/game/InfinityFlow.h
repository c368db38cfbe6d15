#pragma once
// The endless mode's side of the scene controller: the unlock offer once enough levels are
// cleared, the mode switch with its interface, sea and fog colours, the best score, the
// interstitial timer, the restart after a death and the intro of the first endless run.
#include <memory>

#include "platform/sequence/CoSequence.h"
#include "platform/sequence/SequenceHandle.h"

namespace platform {
class Material;
}

namespace tumblix {

class Main;
class PlayerObj;

class InfinityFlow {
public:
    int bestScoreLogN() const { return _bestScoreLogN; }
    void SetBestScoreLogN(int logN) { _bestScoreLogN = logN; }
    float interstitialTimer() const { return _interstitialTimer; }
    void SetInterstitialTimer(float seconds) { _interstitialTimer = seconds; }

    // Numbered levels: the unlock offer and the endless-mode button; true when the dialog
    // opened (it leaves the time scale at 0).
    bool UnlockCheck(Main& main);
    void OnEnter(Main& main);
    void OnSkip(Main& main);
    void SetMode(Main& main, bool isInfinityMode);
    void Switch(Main& main, bool isInfinityMode);

    // Endless play time counts toward the next interstitial, not while an ad plays.
    void AddPlayTime(float deltaTime);
    void ShowBestScore(Main& main) const;
    void UpdateBestScore(Main& main, PlayerObj& player);

    platform::CoSequence CoRestart(Main& main);
    platform::CoSequence CoIntro(Main& main);
    // The first endless run's intro runs beside the game loop, not guarded.
    void StartIntro(Main& main);
    void Stop() { _introSequence.Stop(); }

private:
    int _levelToUnlockInfinity = 5;
    int _bestScoreLogN = 0;
    float _interstitialTimer = 0;
    std::shared_ptr<platform::Material> _seaMaterial;
    platform::SequenceHandle _introSequence;
    int _enterListener = 0;
    int _skipListener = 0;
};

}  // namespace tumblix
