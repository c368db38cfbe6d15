#pragma once
// The controller of the game scene: runs the game loop and the camera rig, and is the
// face of the scene's operations. Its jobs live in classes of their own: the levels and
// the level-complete sequence (LevelFlow), the endless mode (InfinityFlow), the settings,
// materials and music (SceneSettings) and the screen's wiring (GameScreen).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/GameCameraRig.h"
#include "game/GameContext.h"
#include "game/GameScreen.h"
#include "game/InfinityFlow.h"
#include "game/LevelFlow.h"
#include "game/LevelTable.h"
#include "game/PlayerHighlight.h"
#include "game/SceneSettings.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/MeshData.h"
#include "platform/sequence/CoSequence.h"
#include "platform/sequence/SequenceHandle.h"

namespace platform {
class Button;
class Label;
class Material;
class ParticleSystem;
}  // namespace platform

namespace tumblix {

class InputHandlerRect;
class LevelCompleteAnimation;
class LevelManager;
class PlayerObj;
class PowerGauge;
class VibrationToggle;

class Main : public platform::ComponentT<Main> {
public:
    static constexpr const char* kTypeName = "Main";

    // True while the endless mode is active (the current game context's flag); written
    // only by SetInfinityMode.
    static constexpr ContextField<bool, &GameContext::infinityMode> infinityMode{};
    // Development builds set this to let ProcessDebugKey read the keyboard each frame.
    static bool debugKeysEnabled;
    // Development builds may build numbered levels their own way (the live reload keeps
    // the last good version of a level whose file is being edited); unset: from the file.
    using LevelBuilder =
        std::function<std::unique_ptr<platform::GameObject>(const std::string& path, std::string* error)>;
    static LevelBuilder levelBuilder;
    // Added under the message shown when no level can be played: how to leave.
    static std::string quitHint;

    static constexpr platform::Color _normalSeaColor{0.6367924f, 0.8860948f, 1, 1};
    static constexpr platform::Color _normalFogColor{0, 0.7947835f, 0.9339623f, 1};
    static constexpr platform::Color _infinitySeaColor{0.7137255f, 0.6705883f, 1, 1};
    static constexpr platform::Color _infinityFogColor{0.6668622f, 0.5707547f, 1, 1};
    static constexpr const char* kInfinityLevelPath = "Prefabs/Levels/InfinityLevel";
    static constexpr const char* kLevelFolder = "Prefabs/Levels/";
    static constexpr int kLevelLoadAttempts = 10;

    // Scene-assigned objects and tuning.
    platform::GameObject* _levelComplete = nullptr;
    platform::Label* _levelText = nullptr;
    InputHandlerRect* _input = nullptr;
    platform::ParticleSystem* _goalEffect = nullptr;
    VibrationToggle* _vibrationToggle = nullptr;
    platform::Button* _nextDebugButton = nullptr;
    platform::Button* _prevDebugButton = nullptr;
    LevelCompleteAnimation* _levelCompleteAnimation = nullptr;
    std::vector<platform::GameObject*> _ballMeshObjects;
    PowerGauge* _powerGauge = nullptr;
    int _interstitialIntervalForInfinity = 15;
    platform::GameObject* _infinityModeButton = nullptr;
    platform::GameObject* _infinityModeButtonBadge = nullptr;
    platform::GameObject* _normalModeUi = nullptr;
    platform::GameObject* _infinityModeUi = nullptr;
    platform::Label* _bestScoreText = nullptr;
    platform::GameObject* _introAnim = nullptr;
    platform::GameObject* _unlockDialog = nullptr;
    platform::Button* _enterInfinity = nullptr;
    platform::Button* _skipInfinity = nullptr;
    // The scene's own controls: retry the level, leave the endless mode.
    platform::Button* _retryButton = nullptr;
    platform::Button* _normalModeButton = nullptr;
    // Shown instead of a level when none can be loaded.
    platform::Label* _messageText = nullptr;

    // Camera, sea tiles and their tuning (listed under Main's field names).
    GameCameraRig& cameraRig() { return _rig; }
    // The level's player ball, null between levels.
    PlayerObj* Player() const;
    const PlayerHighlight& playerHighlight() const { return _highlight; }

    InputHandlerRect* input() const { return _input; }
    int level() const { return _levels.level(); }
    int failureCount() const { return _levels.failureCount(); }
    bool toMinor() const { return _levels.toMinor(); }
    int bestScoreLogN() const { return _infinity.bestScoreLogN(); }
    float interstitialTimer() const { return _infinity.interstitialTimer(); }
    void SetInterstitialTimer(float seconds) { _infinity.SetInterstitialTimer(seconds); }
    const std::optional<LevelTable>& levelTable() const { return _settings.levelTable(); }
    LevelManager* levelManager() const { return _levels.levelManager(); }
    // The current level object; null when none could be loaded.
    platform::GameObject* levelObject() const { return _levels.levelObject(); }
    bool sequenceRunning() const { return _sequence.running(); }
    const SceneSettings::MaterialMap& materials() const { return _settings.materials(); }
    const SceneSettings::MeshList& ballMeshes() const { return _settings.ballMeshes(); }
    bool started() const { return _started; }
    // Why no level could be loaded (the message on screen shows it); empty while one plays.
    const std::string& unplayableReason() const { return _screen.unplayableReason(); }

    void Reflect(platform::FieldVisitor& v) override;
    int UpdateOrder() const override { return 200; }
    void Update() override;
    void FixedUpdate() override;
    // After the camera and the tweens have moved: places the player's highlight.
    void LateUpdate() override;
    void OnDestroy() override;

    // Scene start; the first frame runs it when nobody did.
    void Start();
    // Before the first frame, for a screen that is slow to build a level: the screen as the
    // start leaves it, with the saved level's label, so it can be drawn while the first frame
    // builds the level. The start then does the same again; nothing is created.
    void ShowStartScreen();
    void ManualUpdate(float deltaTime);
    void ManualFixedUpdate(float fixedDeltaTime);

    void StartLevel();
    void Reset();
    void LevelReload() { Reset(); }
    void InstantiateLevel();
    // Development: a freshly built copy of the current level takes the running one's
    // place. The player keeps its place and speed where the new road still passes under
    // it (true), else starts the level again. False without a change while the level
    // completes or when the tree is no level.
    bool ReplaceLevel(std::unique_ptr<platform::GameObject> tree, bool* keptPlace = nullptr);
    // The resource path of the numbered level being played ("Prefabs/Levels/Level3");
    // empty in the endless mode or when none is loaded.
    std::string LevelPath() const;
    void CompleteLevel();
    void SetInfinityMode(bool isInfinityMode);
    void SwitchInfinityMode(bool isInfinityMode);
    bool TryApplyAbTest();
    void ApplyRemoteConfig();
    void LoadOverrideMaterials();
    void EnablePostProcess(bool on);
    void TryPlayBgm();
    void ProcessDebugKey();

    platform::CoSequence CoCompleteLevel();
    platform::CoSequence CoRestartOnInfinity();
    platform::CoSequence CoInfinityIntroAnimation();

    void OnEnterInfinity();
    void OnSkipInfinity();

private:
    friend class GameScreen;
    friend class InfinityFlow;
    friend class LevelFlow;
    friend class SceneSettings;

    // The rig's tuning travels with a copy of Main; its controller is made at scene start.
    struct RigHolder : GameCameraRig {
        RigHolder() = default;
        RigHolder(const RigHolder& o);
        RigHolder& operator=(const RigHolder&) = delete;
    };

    // Scene start ran and the hub with its records exists.
    bool Ready() const;
    void UpdateCamera(PlayerObj& player, float deltaTime, bool newLevel);

    RigHolder _rig;
    bool _started = false;
    PlayerHighlight _highlight;
    // The level-complete or endless-restart sequence; mode switches wait for it.
    platform::SequenceHandle _sequence;
    LevelFlow _levels;
    InfinityFlow _infinity;
    SceneSettings _settings;
    GameScreen _screen;
};

}  // namespace tumblix
