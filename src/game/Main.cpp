/*
 * Runs the game scene: each frame it reads the state of the player ball and turns it into a level
 * completion, a failure, an endless restart or a camera move, and it hands physics steps to the
 * level's manager. Whichever of Update and FixedUpdate comes first runs Start, and neither goes
 * further unless Ready finds the hub with its save data and remote config. Work on levels, endless
 * mode, settings and screen is forwarded to member objects that are friends of this class. The
 * shared _sequence handle tells whether a completion or endless restart is still playing, so that
 * a second one is not begun over it.
 */
#include "game/Main.h"

#include <string>

#include "audio/SoundSynthesizer.h"
#include "game/CoreServices.h"
#include "game/Features.h"
#include "game/InputHandlerRect.h"
#include "game/LevelCompleteAnimation.h"
#include "game/LevelManager.h"
#include "game/PlayerObj.h"
#include "game/PowerGauge.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "game/VibrationToggle.h"
#include "platform/core/FieldVisitor.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/sequence/Sequences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace tumblix {

bool Main::debugKeysEnabled = false;
Main::LevelBuilder Main::levelBuilder;
std::string Main::quitHint;

// The base is default-constructed on purpose and the tuning copied field by field, so the
// controller of the source rig is not taken over. A tuning field added to GameCameraRig must be
// added here too, or a copied Main falls back to its default.
Main::RigHolder::RigHolder(const RigHolder& o) : GameCameraRig() {
    _mainCamera = o._mainCamera;
    _lookAheadDistance = o._lookAheadDistance;
    _cameraTopMargin = o._cameraTopMargin;
    _cameraBottomMargin = o._cameraBottomMargin;
    _cameraLeftMargin = o._cameraLeftMargin;
    _cameraRightMargin = o._cameraRightMargin;
    _curvatureBlend = o._curvatureBlend;
    _cameraControllDisabled = o._cameraControllDisabled;
    _mainSea = o._mainSea;
    _subSea = o._subSea;
}

void Main::Reflect(platform::FieldVisitor& v) {
    v("_levelComplete", _levelComplete);
    v("_levelText", _levelText);
    v("_input", _input);
    v("_goalEffect", _goalEffect);
    v("_vibrationToggle", _vibrationToggle);
    v("_nextDebugButton", _nextDebugButton);
    v("_prevDebugButton", _prevDebugButton);
    v("_levelCompleteAnimation", _levelCompleteAnimation);
    v("_ballMeshObjects", _ballMeshObjects);
    v("_powerGauge", _powerGauge);
    v("_interstitialIntervalForInfinity", _interstitialIntervalForInfinity);
    v("_infinityModeButton", _infinityModeButton);
    v("_infinityModeButtonBadge", _infinityModeButtonBadge);
    v("_normalModeUi", _normalModeUi);
    v("_infinityModeUi", _infinityModeUi);
    v("_bestScoreText", _bestScoreText);
    v("_introAnim", _introAnim);
    v("_unlockDialog", _unlockDialog);
    v("_enterInfinity", _enterInfinity);
    v("_skipInfinity", _skipInfinity);
    v("_retryButton", _retryButton);
    v("_normalModeButton", _normalModeButton);
    v("_messageText", _messageText);
    _rig.Reflect(v);
}

// ---- frame loop ---------------------------------------------------------------------

void Main::Update() {
    if (!_started) Start();
    ManualUpdate(platform::Time::deltaTime());
}

void Main::LateUpdate() {
    // Until the scene has started and a level exists the highlight is given a null player; the
    // call is still made each frame so that it can react to the ball going away.
    PlayerObj* player = _started && levelObject() && levelManager() ? Player() : nullptr;
    // The rig's camera is the one that follows the ball; looking it up costs a scene walk.
    _highlight.Follow(gameObject(), player, _rig._mainCamera);
}

void Main::FixedUpdate() {
    if (!_started) Start();
    ManualFixedUpdate(platform::Time::fixedDeltaTime());
}

void Main::OnDestroy() {
    // The sequences run coroutines that work on this object, so they are stopped before it goes.
    // The restart callback captures this and lives in the hub, which may outlast the scene, so it
    // is cleared as well.
    _sequence.Stop();
    _infinity.Stop();
    if (CoreServices::Instance) CoreServices::Instance->levelRestart = nullptr;
}

PlayerObj* Main::Player() const {
    if (!levelObject() || !levelManager()) return nullptr;
    return levelManager()->PlayerObj();
}

// Checked afresh on each call, because the hub is a global that can go away while this component
// still gets frames.
bool Main::Ready() const {
    CoreServices* hub = CoreServices::Instance;
    return _started && hub && hub->SaveData() && hub->RemoteConfig();
}

void Main::Start() {
    // Set before the check below because Ready tests it. It also stays set when the hub is
    // missing, so the error is logged once and later frames return quietly instead of trying the
    // start again.
    _started = true;
    CoreServices* hub = CoreServices::Instance;
    if (!Ready()) {
        platform::Log::Error("Main: the core services hub is missing; the game scene cannot start");
        return;
    }
    _screen.WireControls(*this);
    // The debug menu's level stepping reloads through here.
    hub->levelRestart = [this] { Reset(); };

    // The mode flag belongs to the game context and not to this object, so it may still be on from
    // earlier; it is put back before anything below depends on the mode.
    SetInfinityMode(false);
    _settings.CollectBallMeshes(_ballMeshObjects);
    LoadOverrideMaterials();
    EnablePostProcess(false);
    _screen.HideDebugControls(*this);
    if (vantu::SoundSynthesizer* synth = hub->SoundSynthesizer()) synth->SetNoteOffset(7);
    // A copied rig carries tuning only, so its controller has to be made here, ahead of the first
    // level.
    _rig.CreateController();
    _screen.PrepareAtStart(*this, *hub->SaveData());
    // The remote config is applied directly only when the test settings report that they did not
    // apply; ManualUpdate keeps trying them every frame afterwards.
    if (!TryApplyAbTest()) ApplyRemoteConfig();
    PlayerObj::PreloadSounds();
    StartLevel();
}

void Main::ShowStartScreen() {
    CoreServices* hub = CoreServices::Instance;
    // Once Start has run this does nothing, so a late call cannot hide the controls of a running
    // game.
    if (_started || !hub || !hub->SaveData()) return;
    _screen.HideDebugControls(*this);
    _screen.HideAtStart(*this);
    if (!infinityMode) _screen.ShowLevelLabel(*this, hub->SaveData()->level);
}

void Main::ManualUpdate(float dt) {
    if (!Ready()) return;
    CoreServices& hub = *CoreServices::Instance;
    if (debugKeysEnabled) ProcessDebugKey();
    TryApplyAbTest();
    TryPlayBgm();
    if (infinityMode) _infinity.AddPlayTime(dt);
    if (_input) _input->ManualUpdate(dt);

    PlayerObj* player = Player();
    if (!player) return;
    // Cleared can remain true while the completion sequence plays; testing the handle keeps
    // CompleteLevel from being called again on each of those frames. During the sequence control
    // falls through, so the camera goes on following.
    if (player->Cleared && !_sequence.running()) {
        _levels.SetToMinor(false);
        CompleteLevel();
        return;
    }
    const RemoteConfig& config = *hub.RemoteConfig();
    // DeadTimer has to reach the configured wait, so with a wait of 2 a timer of 1.9 still moves
    // the camera and 2.0 ends the run.
    if (player->DeadTimer >= config.DeadWait()) {
        if (Features::PlaysSynthDesign18(config.SeVersion())) _levels.SetToMinor(true);
        if (!infinityMode)
            _levels.Fail(*this, *player);
        else if (!_sequence.running())
            _sequence = platform::Sequences::Start(CoRestartOnInfinity());
        // Returns even when an endless restart is already running: the camera stays where it is
        // and the best score is no longer updated for a finished run.
        return;
    }
    UpdateCamera(*player, dt, false);
    if (infinityMode) _infinity.UpdateBestScore(*this, *player);
}

void Main::ManualFixedUpdate(float fixedDeltaTime) {
    if (!Ready() || !levelObject() || !levelManager()) return;
    levelManager()->ManualFixedUpdate(fixedDeltaTime, _input);
}

// The caller must make sure that a level manager and the hub's remote config exist, as both are
// dereferenced unchecked; ManualUpdate does so through Ready and Player. The road frame read here
// is the one left by the last physics step.
void Main::UpdateCamera(PlayerObj& player, float deltaTime, bool newLevel) {
    const LevelManager& manager = *levelManager();
    GameCameraRig::Inputs in;
    in.roadCenter = manager.RoadCenter;
    in.roadXAxis = manager.RoadXAxis;
    in.roadYAxis = manager.RoadYAxis;
    in.roadZAxis = manager.RoadZAxis;
    in.roadWidth = manager.RoadWidth;
    in.roadCurvature = manager.RoadCurvature;
    in.viewPosition = player.ViewPosition();
    in.dead = player.Dead;
    in.beyondGoalLine = player.BeyondGoalLine;
    in.cameraCurvatureFactor = CoreServices::Instance->RemoteConfig()->CameraCurvatureFactor();
    // A new level places the camera outright, without using deltaTime, while the running game
    // moves it on by the elapsed time.
    if (newLevel)
        _rig.PlaceForNewLevel(in);
    else
        _rig.UpdateCamera(in, deltaTime);
}

// ---- settings -----------------------------------------------------------------------

bool Main::TryApplyAbTest() { return _settings.TryApplyAbTest(*this); }
void Main::ApplyRemoteConfig() { _settings.ApplyRemoteConfig(*this); }
void Main::LoadOverrideMaterials() { _settings.LoadOverrideMaterials(); }
void Main::TryPlayBgm() { _settings.TryPlayBgm(); }

void Main::EnablePostProcess(bool on) {
    if (_rig._mainCamera) _rig._mainCamera->postProcessing = on;
}

// ---- levels -------------------------------------------------------------------------

void Main::StartLevel() { _levels.StartLevel(*this); }
void Main::Reset() { _levels.Reset(*this); }
void Main::InstantiateLevel() { _levels.InstantiateLevel(*this); }
std::string Main::LevelPath() const { return _levels.LevelPath(*this); }

bool Main::ReplaceLevel(std::unique_ptr<platform::GameObject> tree, bool* keptPlace) {
    // Written before the refusals below, so the caller reads false and not an old value when
    // nothing is replaced. A running sequence refuses because it still works with the current
    // level.
    if (keptPlace) *keptPlace = false;
    if (!Ready() || !tree || _sequence.running()) return false;
    return _levels.ReplaceLevel(*this, std::move(tree), keptPlace);
}

void Main::CompleteLevel() { _levels.CompleteLevel(*this); }
platform::CoSequence Main::CoCompleteLevel() { return _levels.CoCompleteLevel(*this); }

// ---- endless mode -------------------------------------------------------------------

void Main::SetInfinityMode(bool isInfinityMode) { _infinity.SetMode(*this, isInfinityMode); }
void Main::SwitchInfinityMode(bool isInfinityMode) { _infinity.Switch(*this, isInfinityMode); }
void Main::OnEnterInfinity() { _infinity.OnEnter(*this); }
void Main::OnSkipInfinity() { _infinity.OnSkip(*this); }
platform::CoSequence Main::CoRestartOnInfinity() { return _infinity.CoRestart(*this); }
platform::CoSequence Main::CoInfinityIntroAnimation() { return _infinity.CoIntro(*this); }

// ---- development keys ---------------------------------------------------------------

void Main::ProcessDebugKey() {
    using platform::Input;
    using platform::Time;
    // Holding the key runs the game at triple speed. Releasing it sets the scale to 1 whatever it
    // was before, which also ends a pause made with Space.
    if (Input::GetKeyDown("Left Shift")) Time::setTimeScale(3);
    if (Input::GetKeyUp("Left Shift")) Time::setTimeScale(1);

    SaveData& save = *CoreServices::Instance->SaveData();
    // The chain handles one arrow key per frame, so two pressed together cause a single reset. The
    // level number is changed before Reset, which then builds from the saved value.
    if (Input::GetKeyDown("Left")) {
        Reset();
    } else if (Input::GetKeyDown("Right")) {
        save.level += 1;
        Reset();
    } else if (Input::GetKeyDown("Down")) {
        save.level -= 1;
        Reset();
    } else if (Input::GetKeyDown("Up")) {
        save.level += 1;
        Reset();
    }
    // Any scale other than 0 counts as running: from 3 the first press gives 0 and the next gives
    // 1, not 3.
    if (Input::GetKeyDown("Space")) Time::setTimeScale(Time::timeScale() != 0 ? 0.0f : 1.0f);
}

}  // namespace tumblix
