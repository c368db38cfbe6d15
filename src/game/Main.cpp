#include "game/Main.h"

#include <string>

#include "audio/SoundManager.h"
#include "audio/SoundSynthesizer.h"
#include "framework/IVibrator.h"
#include "framework/InvariantNumber.h"
#include "framework/SystemService.h"
#include "game/CoreServices.h"
#include "game/GameRuleUtilities.h"
#include "game/InputHandlerRect.h"
#include "game/LevelCompleteAnimation.h"
#include "game/LevelManager.h"
#include "game/PlayerObj.h"
#include "game/PowerGauge.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "game/VibrationToggle.h"
#include "geometry/RoadGenerator.h"
#include "platform/assets/Prefab.h"
#include "platform/core/FieldVisitor.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/MemoryTrim.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Materials.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/sequence/ManualCoroutine.h"
#include "platform/sequence/Sequences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"

namespace tumblix {

bool Main::debugKeysEnabled = false;
Main::LevelBuilder Main::levelBuilder;
std::string Main::quitHint;

namespace {

using platform::GameObject;
using Wait = platform::ManualCoroutine::Wait;

const char* kNoLevelTableMessage =
    "没有可玩的关卡\nNo levels to play:\nthe level table is empty or missing.";
const char* kNoLevelMessage = "关卡加载失败\nThis level could not be loaded.";

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// A level that builds but cannot be played counts as broken, as one that does not build.
std::string PlayabilityProblem(const GameObject& level, const std::string& path) {
    if (!level.GetComponent<LevelManager>()) return path + " has no LevelManager";
    if (!level.GetComponentInChildren<PlayerObj>(true)) return path + " has no player ball";
    return "";
}

void SetActive(GameObject* g, bool active) {
    if (g) g->SetActive(active);
}

template <class C>
void SetActive(C* c, bool active) {
    if (c) c->gameObject()->SetActive(active);
}

// The system service's ad and analytics calls, while that service is still growing them.
}  // namespace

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
    PlayerObj* player = _started && levelObject() && _levelManager ? Player() : nullptr;
    // The rig's camera is the one that follows the ball; looking it up costs a scene walk.
    _highlight.Follow(gameObject(), player, _rig._mainCamera);
}

void Main::FixedUpdate() {
    if (!_started) Start();
    ManualFixedUpdate(platform::Time::fixedDeltaTime());
}

void Main::OnDestroy() {
    _sequence.Stop();
    _introSequence.Stop();
    if (CoreServices::Instance) CoreServices::Instance->levelRestart = nullptr;
}

PlayerObj* Main::Player() const {
    if (!levelObject() || !_levelManager) return nullptr;
    return _levelManager->PlayerObj();
}

bool Main::Ready() const {
    CoreServices* hub = CoreServices::Instance;
    return _started && hub && hub->SaveData() && hub->RemoteConfig();
}

void Main::Start() {
    _started = true;
    CoreServices* hub = CoreServices::Instance;
    if (!Ready()) {
        platform::Log::Error("Main: the core services hub is missing; the game scene cannot start");
        return;
    }
    SaveData& save = *hub->SaveData();
    WireSceneControls();
    // The debug menu's level stepping reloads through here.
    hub->levelRestart = [this] { Reset(); };

    SetInfinityMode(false);
    _ballMeshes.clear();
    for (GameObject* g : _ballMeshObjects) {
        auto* filter =
            g && g->childCount() > 0 ? g->child(0)->GetComponent<platform::MeshFilter>() : nullptr;
        // A gap keeps the list indexed by log number.
        if (!filter || !filter->mesh)
            platform::Log::Error("Main: a ball mesh object has no mesh on its first child");
        _ballMeshes.push_back(filter ? filter->mesh : nullptr);
    }
    LoadOverrideMaterials();
    EnablePostProcess(false);
    SetActive(_nextDebugButton, false);
    SetActive(_prevDebugButton, false);
    SetActive(_powerGauge, false);
    if (vantu::SoundSynthesizer* synth = hub->SoundSynthesizer()) synth->SetNoteOffset(7);
    _rig.CreateController();
    if (_vibrationToggle)
        _vibrationToggle->ManualStart(save.vibrationEnabled, [](bool on) {
            if (CoreServices::Instance) CoreServices::Instance->SetEnableVibration(on);
        });
    SetActive(_goalEffect, false);
    SetActive(_levelComplete, false);
    SetActive(_levelCompleteAnimation, false);
    SetActive(_vibrationToggle, false);
    SetActive(_infinityModeButton, false);
    if (!TryApplyAbTest()) ApplyRemoteConfig();
    PlayerObj::PreloadSounds();
    StartLevel();
}

void Main::WireSceneControls() {
    if (_retryButton) _retryButton->onClick.AddListener([this] { LevelReload(); });
    if (_normalModeButton)
        _normalModeButton->onClick.AddListener([this] { SwitchInfinityMode(false); });
    if (_infinityModeButton)
        if (auto* b = _infinityModeButton->GetComponent<platform::Button>())
            b->onClick.AddListener([this] { SwitchInfinityMode(true); });
}

void Main::ManualUpdate(float dt) {
    if (!Ready()) return;
    CoreServices& hub = *CoreServices::Instance;
    if (debugKeysEnabled) ProcessDebugKey();
    TryApplyAbTest();
    TryPlayBgm();
    if (infinityMode && !hub.AdPlaying()) _interstitialTimer += dt;
    if (_input) _input->ManualUpdate(dt);

    PlayerObj* player = Player();
    if (!player) return;
    if (player->Cleared && !_sequence.running()) {
        _toMinor = false;
        CompleteLevel();
        return;
    }
    const RemoteConfig& config = *hub.RemoteConfig();
    if (player->DeadTimer >= config.DeadWait()) {
        if (config.SeVersion() == 18) _toMinor = true;
        if (!infinityMode) {
            _failureCount += 1;
            hub.OnLevelFail(_level, levelObject()->name, player->Number(), player->Position());
            Reset();
        } else if (!_sequence.running()) {
            _sequence = platform::Sequences::Start(CoRestartOnInfinity());
        }
        return;
    }
    UpdateCamera(*player, dt, false);
    if (infinityMode) UpdateBestScore(*player);
}

void Main::ManualFixedUpdate(float fixedDeltaTime) {
    if (!Ready() || !levelObject() || !_levelManager) return;
    _levelManager->ManualFixedUpdate(fixedDeltaTime, _input);
}

void Main::UpdateCamera(PlayerObj& player, float deltaTime, bool newLevel) {
    GameCameraRig::Inputs in;
    in.roadCenter = _levelManager->RoadCenter;
    in.roadXAxis = _levelManager->RoadXAxis;
    in.roadYAxis = _levelManager->RoadYAxis;
    in.roadZAxis = _levelManager->RoadZAxis;
    in.roadWidth = _levelManager->RoadWidth;
    in.roadCurvature = _levelManager->RoadCurvature;
    in.viewPosition = player.ViewPosition();
    in.dead = player.Dead;
    in.beyondGoalLine = player.BeyondGoalLine;
    in.cameraCurvatureFactor = CoreServices::Instance->RemoteConfig()->CameraCurvatureFactor();
    if (newLevel)
        _rig.PlaceForNewLevel(in);
    else
        _rig.UpdateCamera(in, deltaTime);
}

// ---- settings -----------------------------------------------------------------------

bool Main::TryApplyAbTest() {
    CoreServices& hub = *CoreServices::Instance;
    if (!hub.SaveData()->TestGroupAssigned()) return false;
    _bgmName = hub.RemoteConfig()->BgmName();
    if (_abTestApplied) return false;
    _abTestApplied = true;
    ApplyRemoteConfig();
    return true;
}

void Main::ApplyRemoteConfig() {
    CoreServices& hub = *CoreServices::Instance;
    const RemoteConfig& config = *hub.RemoteConfig();
    const SaveData& save = *hub.SaveData();
    if (levelObject() && _levelManager)
        _levelManager->ApplyMassSettings(config.MassSettingVersion());
    if (config.MassSettingVersion() == 14)
        platform::PhysicsWorld::Get().SetGravity({0, -39.81f, 0});
    else if (config.MassSettingVersion() == 12)
        platform::PhysicsWorld::Get().SetGravity({0, -39.91f, 0});
    if (config.SeVersion() >= 18) hub.EnableSoundSynthesizer();
    _levelTable = LevelTable::Load(config.LevelTableName(), RemoteConfig::DefaultLevelTableName);

    const vantu::IVibrator* vibrator = hub.Vibrator();
    const bool hasVibrator = vibrator && vibrator->HasVibrator();
    platform::Log::Info(std::string("VibratorUI : ") + TrueFalse(save.TestGroupAssigned()) + " " +
                        TrueFalse(hasVibrator) + " " + TrueFalse(config.VibrationUiEnabled()) +
                        " " + std::to_string(save.TestGroupCount()));
    if (save.TestGroupAssigned())
        SetActive(_vibrationToggle, hasVibrator && config.VibrationUiEnabled());
}

void Main::LoadOverrideMaterials() {
    _materials.clear();
    const std::string folder =
        "Materials/" + std::to_string(CoreServices::Instance->RemoteConfig()->RenderingVersion());
    for (const auto& m : platform::Materials::LoadFolder(folder))
        if (m) _materials[m->name] = m;
}

void Main::EnablePostProcess(bool on) {
    if (_rig._mainCamera) _rig._mainCamera->postProcessing = on;
}

void Main::TryPlayBgm() {
    CoreServices& hub = *CoreServices::Instance;
    vantu::SoundManager* sound = hub.SoundManager();
    if (_bgmName.empty() || !sound || sound->BgmPlaying() || hub.AdPlaying()) return;
    sound->PlayBgm(_bgmName, -24, true, 0.5f, 0, 0, true);
}

// ---- levels -------------------------------------------------------------------------

void Main::StartLevel() {
    _failureCount = 0;
    Reset();
    if (GameObject* level = levelObject())
        CoreServices::Instance->OnLevelStart(_level, level->name);
    else
        platform::Log::Warning("Main.StartLevel: no level is loaded; no start is reported");
}

void Main::Reset() {
    CoreServices& hub = *CoreServices::Instance;
    if (vantu::SoundSynthesizer* synth = hub.SoundSynthesizer()) synth->SetTonality(60, _toMinor);
    _level = hub.SaveData()->level;
    _bestScoreLogN = hub.SaveData()->bestScoreLogN;
    _rig.ResetSea();
    InstantiateLevel();
}

void Main::InstantiateLevel() {
    if (GameObject* old = levelObject()) {
        old->SetActive(false);
        if (old->scene()) old->scene()->Destroy(old);
    }
    // Levels differ in size, and building one parses its whole file: what the old level
    // and the parse freed goes back at the end of the frame instead of staying for good.
    platform::MemoryTrim::Request();
    _levelObject = platform::ObjectHandle();
    _levelManager = nullptr;

    bool dialogOpened = false;
    if (infinityMode) {
        if (_bestScoreText)
            _bestScoreText->text = "BEST\n" + GameRuleUtilities::LogNumberToString(_bestScoreLogN);
    } else {
        dialogOpened = UnlockCheck();
        if (_levelText) _levelText->text = "关卡 " + std::to_string(_level + 1);
    }

    std::unique_ptr<GameObject> tree;
    std::string error;
    if (infinityMode) {
        tree = platform::Prefab::Build(kInfinityLevelPath, &error);
        if (tree) error = PlayabilityProblem(*tree, kInfinityLevelPath);
        if (!error.empty()) {
            tree.reset();
            platform::Log::Exception("level load failure: InfinityLevel " + error);
        }
    } else if (!_levelTable || _levelTable->Count() == 0) {
        platform::Log::Exception("level load failure: the level table is empty or missing");
        ShowUnplayable(kNoLevelTableMessage, "the level table is empty or missing");
        return;
    } else {
        for (int attempt = 0; attempt < kLevelLoadAttempts && !tree; ++attempt) {
            const std::string name = _levelTable->GetName(_level);
            const std::string path = kLevelFolder + name;
            platform::Log::Info("InstantiateLevel: " + path);
            tree = levelBuilder ? levelBuilder(path, &error) : platform::Prefab::Build(path, &error);
            // Levels are big and each is built once in a while (a retry reads the file in
            // a few milliseconds): kept parsed, every level played would stay in memory.
            platform::Prefab::Forget(path);
            if (tree) error = PlayabilityProblem(*tree, path);
            if (error.empty()) break;
            tree.reset();
            platform::Log::Exception("level load failure: " + name +
                                     " index=" + std::to_string(_level) + " " + error);
            _level += 1;
        }
    }
    if (!tree) {
        platform::Log::Exception("level load retry failure. CRITICAL ERROR.");
        ShowUnplayable(kNoLevelMessage, infinityMode ? "the endless level could not be loaded"
                                                     : std::to_string(kLevelLoadAttempts) +
                                                           " levels in a row could not be loaded");
        return;
    }

    platform::Scene* scene =
        gameObject()->scene() ? gameObject()->scene() : platform::Scene::Current();
    GameObject* level = scene->Add(std::move(tree), gameObject());
    auto* manager = level->GetComponent<LevelManager>();
    if (!manager) {
        platform::Log::Exception("level load failure: " + level->name + " has no LevelManager");
        scene->Destroy(level);
        ShowUnplayable(kNoLevelMessage, level->name + " has no LevelManager");
        return;
    }
    _levelObject = platform::ObjectHandle(level);
    _levelManager = manager;
    _unplayableReason.clear();
    HideMessage();

    const RemoteConfig& config = *CoreServices::Instance->RemoteConfig();
    _levelManager->ManualStart(&_materials, _ballMeshes);
    _levelManager->ApplyMassSettings(config.MassSettingVersion());
    // Framed at once, without easing; this also forgets the previous road's bending.
    if (PlayerObj* player = _levelManager->PlayerObj()) UpdateCamera(*player, 0, true);
    if (!dialogOpened) platform::Time::setTimeScale(1);
    SetActive(_levelCompleteAnimation, false);
    if (infinityMode && !CoreServices::Instance->SaveData()->hasPlayInfinity)
        _introSequence = platform::Sequences::Start(CoInfinityIntroAnimation());
}

std::string Main::LevelPath() const {
    if (!levelObject() || infinityMode) return {};
    if (!_levelTable || _levelTable->Count() == 0) return {};
    return kLevelFolder + _levelTable->GetName(_level);
}

bool Main::ReplaceLevel(std::unique_ptr<GameObject> tree, bool* keptPlace) {
    if (keptPlace) *keptPlace = false;
    if (!Ready() || !tree || _sequence.running()) return false;
    if (!tree->GetComponent<LevelManager>()) {
        platform::Log::Error("Main.ReplaceLevel: " + tree->name + " has no LevelManager");
        return false;
    }
    PlayerObj* old = Player();
    const bool inPlay = old && !old->Dead && !old->Cleared && !old->BeyondGoalLine;
    const platform::Vec3 position = inPlay ? old->Position() : platform::Vec3{};
    platform::Vec3 velocity;
    if (inPlay)
        if (auto* rb = old->gameObject()->GetComponent<platform::RigidBody>()) velocity = rb->velocity();
    if (GameObject* current = levelObject()) {
        current->SetActive(false);
        if (current->scene()) current->scene()->Destroy(current);
    }
    platform::Scene* scene =
        gameObject()->scene() ? gameObject()->scene() : platform::Scene::Current();
    GameObject* level = scene->Add(std::move(tree), gameObject());
    _levelObject = platform::ObjectHandle(level);
    _levelManager = level->GetComponent<LevelManager>();
    HideMessage();
    _levelManager->ManualStart(&_materials, _ballMeshes);
    _levelManager->ApplyMassSettings(CoreServices::Instance->RemoteConfig()->MassSettingVersion());
    PlayerObj* player = _levelManager->PlayerObj();
    if (!player) return true;
    platform::Vec3 x, y, z, c;
    float width = 0, curvature = 0;
    vantu::RoadGenerator* road = _levelManager->roadGenerator;
    if (inPlay && road && road->GetRoadVectors(x, y, z, c, width, curvature, position)) {
        player->transform().SetPosition(position);
        if (auto* rb = player->gameObject()->GetComponent<platform::RigidBody>())
            rb->SetVelocity(velocity);
        _levelManager->UpdateRoadVectors();
        if (keptPlace) *keptPlace = true;
    }
    UpdateCamera(*player, 0, true);
    return true;
}

void Main::ShowMessage(const std::string& text) {
    if (!_messageText) return;
    _messageText->text = text;
    _messageText->gameObject()->SetActive(true);
}

void Main::ShowUnplayable(const std::string& text, const std::string& reason) {
    _unplayableReason = reason;
    ShowMessage(text + quitHint);
}

void Main::HideMessage() { SetActive(_messageText, false); }

// ---- level complete -----------------------------------------------------------------

void Main::CompleteLevel() {
    if (_sequence.running())
        platform::Log::Exception("GameManager.CompleteLevel : coroutine exists.");
    _sequence = platform::Sequences::Start(CoCompleteLevel());
}

platform::CoSequence Main::CoCompleteLevel() {
    CoreServices* hub = CoreServices::Instance;
    SetActive(_powerGauge, true);
    if (_goalEffect) {
        _goalEffect->gameObject()->SetActive(true);
        if (PlayerObj* player = Player()) _goalEffect->transform().SetPosition(player->Position());
        _goalEffect->Play();
    }
    co_yield hub->CoTryShowNoConnectionWindow();

    const RemoteConfig& config = *hub->RemoteConfig();
    const bool banner = config.LevelCompleteVersion() >= 22;
    if (banner) {
        SetActive(_levelCompleteAnimation, true);
        if (_levelCompleteAnimation) _levelCompleteAnimation->PlayStart(1);
    } else {
        SetActive(_levelComplete, true);
    }
    if (config.SeVersion() >= 6)
        if (vantu::SoundManager* sound = hub->SoundManager())
            sound->PlaySe("level_complete", 0, false, true, 1, 0.5f);
    GameObject* level = levelObject();
    hub->OnLevelEnd(_level, level ? level->name : std::string(), _failureCount);
    if (PlayerObj* player = Player(); player && _powerGauge)
        _powerGauge->AddExpGauge(static_cast<float>(player->Number()));
    co_yield Wait(2.6f);

    if (banner && _levelCompleteAnimation) _levelCompleteAnimation->PlayEnd(1);
    co_yield hub->CoShowInterstitial("normal");

    TryPlayBgm();
    SetActive(_levelComplete, false);
    StartLevel();
    SetActive(_goalEffect, false);
    SetActive(_powerGauge, false);
    _sequence = platform::SequenceHandle();
}

// ---- endless mode -------------------------------------------------------------------

bool Main::UnlockCheck() {
    SaveData& save = *CoreServices::Instance->SaveData();
    if (save.level < _levelToUnlockInfinity) return false;
    bool opened = false;
    if (!save.unlockInfinity) {
        if (_enterInfinity) {
            _enterInfinity->onClick.RemoveListener(_enterListener);
            _enterListener = _enterInfinity->onClick.AddListener([this] { OnEnterInfinity(); });
        }
        if (_skipInfinity) {
            _skipInfinity->onClick.RemoveListener(_skipListener);
            _skipListener = _skipInfinity->onClick.AddListener([this] { OnSkipInfinity(); });
        }
        SetActive(_unlockDialog, true);
        platform::Time::setTimeScale(0);
        save.unlockInfinity = true;
        save.Save();
        opened = true;
    }
    SetActive(_infinityModeButton, true);
    if (_vibrationToggle)
        if (auto* rt = _vibrationToggle->gameObject()->GetComponent<platform::RectTransform>())
            rt->anchoredPosition = {13.9f, -400};
    SetActive(_infinityModeButtonBadge, !save.hasPlayInfinity);
    return opened;
}

void Main::OnEnterInfinity() {
    platform::Time::setTimeScale(1);
    SetActive(_unlockDialog, false);
    SwitchInfinityMode(true);
    if (auto* service = CoreServices::Instance->SystemService()) service->SendAnalyticsEvent(std::string("click_infinity_button"));
}

void Main::OnSkipInfinity() {
    platform::Time::setTimeScale(1);
    SetActive(_unlockDialog, false);
    if (auto* service = CoreServices::Instance->SystemService()) service->SendAnalyticsEvent(std::string("click_normal_button"));
}

void Main::SetInfinityMode(bool isInfinityMode) {
    SetActive(_normalModeUi, !isInfinityMode);
    SetActive(_infinityModeUi, isInfinityMode);
    if (isInfinityMode != infinityMode) {
        if (!_seaMaterial && _rig._mainSea) {
            auto* mainRenderer = _rig._mainSea->GetComponent<platform::MeshRenderer>();
            if (mainRenderer && mainRenderer->material()) {
                _seaMaterial = mainRenderer->material()->Clone();
                mainRenderer->SetMaterial(_seaMaterial);
                if (_rig._subSea)
                    if (auto* subRenderer = _rig._subSea->GetComponent<platform::MeshRenderer>())
                        subRenderer->SetMaterial(_seaMaterial);
            }
        }
        if (_seaMaterial)
            _seaMaterial->SetColor("_Color", isInfinityMode ? _infinitySeaColor : _normalSeaColor);
        platform::RenderSettings::fogColor = isInfinityMode ? _infinityFogColor : _normalFogColor;
    }
    infinityMode = isInfinityMode;
}

void Main::SwitchInfinityMode(bool isInfinityMode) {
    if (_sequence.running()) return;
    SetInfinityMode(isInfinityMode);
    Reset();
    if (isInfinityMode) CoreServices::Instance->OnInfinityLevelStart();
}

void Main::UpdateBestScore(PlayerObj& player) {
    if (player.logNumber <= _bestScoreLogN) return;
    _bestScoreLogN = player.logNumber;
    if (_bestScoreText)
        _bestScoreText->text = "BEST\n" + GameRuleUtilities::LogNumberToString(player.logNumber);
    SaveData& save = *CoreServices::Instance->SaveData();
    if (save.bestScoreLogN < _bestScoreLogN) {
        save.bestScoreLogN = _bestScoreLogN;
        save.Save();
    }
}

platform::CoSequence Main::CoRestartOnInfinity() {
    CoreServices* hub = CoreServices::Instance;
    SaveData& save = *hub->SaveData();
    if (save.bestScoreLogN < _bestScoreLogN) {
        save.bestScoreLogN = _bestScoreLogN;
        save.Save();
    }
    PlayerObj* player = Player();
    platform::ObjectHandle playerObject(player ? player->gameObject() : nullptr);
    hub->OnInfinityLevelEnd(player ? player->logNumber : 0);

    const float until = hub->RemoteConfig()->DeadWait() + 1.2f;
    co_yield Wait(
        [player, playerObject, until] { return !playerObject || player->DeadTimer >= until; });
    co_yield hub->CoTryShowNoConnectionWindow();

    platform::Log::Info(
        "Interstitial Timer : " + vantu::InvariantNumber::Format(_interstitialTimer) +
        "   Interval For Infinity: " + std::to_string(_interstitialIntervalForInfinity));
    if (_interstitialTimer >= static_cast<float>(_interstitialIntervalForInfinity)) {
        co_yield hub->CoShowInterstitial("infinity");
        if ((hub->SystemService() && hub->SystemService()->LastAdShown())) _interstitialTimer = 0;
    }
    Reset();
    hub->OnInfinityLevelStart();
    _sequence = platform::SequenceHandle();
}

platform::CoSequence Main::CoInfinityIntroAnimation() {
    co_yield nullptr;
    PlayerObj* player = Player();
    platform::ObjectHandle playerObject(player ? player->gameObject() : nullptr);
    SetActive(playerObject.Get(), false);
    SetActive(_introAnim, true);
    co_yield Wait(2.5f);

    SetActive(playerObject.Get(), true);
    SetActive(_introAnim, false);
    SaveData& save = *CoreServices::Instance->SaveData();
    if (!save.hasPlayInfinity) {
        save.hasPlayInfinity = true;
        save.Save();
    }
}

// ---- development keys ---------------------------------------------------------------

void Main::ProcessDebugKey() {
    using platform::Input;
    using platform::Time;
    if (Input::GetKeyDown("Left Shift")) Time::setTimeScale(3);
    if (Input::GetKeyUp("Left Shift")) Time::setTimeScale(1);

    SaveData& save = *CoreServices::Instance->SaveData();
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
    if (Input::GetKeyDown("Space")) Time::setTimeScale(Time::timeScale() != 0 ? 0.0f : 1.0f);
}

}  // namespace tumblix
