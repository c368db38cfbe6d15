#pragma once
// The game screen's side of the scene controller: the scene's own buttons, what is hidden
// when the scene starts, the level label and the message shown when nothing can be played.
#include <string>

#include "platform/core/GameObject.h"

namespace tumblix {

class Main;
class SaveData;

class GameScreen {
public:
    // Tolerant of scene objects the scene did not assign.
    static void SetActive(platform::GameObject* g, bool active) {
        if (g) g->SetActive(active);
    }
    template <class C>
    static void SetActive(C* c, bool active) {
        if (c) c->gameObject()->SetActive(active);
    }

    // Retry, back to the numbered levels, on to the endless mode.
    void WireControls(Main& main) const;
    // Scene start: the debug buttons and the power gauge go.
    void HideDebugControls(Main& main) const;
    // Scene start: the vibration toggle follows the saved choice; the goal effect, the
    // level-complete displays, the toggle and the endless-mode button go until wanted.
    void PrepareAtStart(Main& main, const SaveData& save) const;
    // The hiding part of PrepareAtStart.
    void HideAtStart(Main& main) const;
    void ShowLevelLabel(Main& main, int level) const;

    // Nothing can be played: the message is shown and the reason kept for the app.
    void ShowUnplayable(Main& main, const std::string& text, const std::string& reason);
    // A level plays again: the message goes and the reason is forgotten.
    void HideMessage(Main& main);
    const std::string& unplayableReason() const { return _unplayableReason; }

private:
    std::string _unplayableReason;
};

}  // namespace tumblix
