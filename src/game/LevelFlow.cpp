/*
 * Takes a level from loading to completion on behalf of Main. InstantiateLevel removes the old
 * level, BuildTree makes a playable tree, Place hands it to the scene and StartManager starts it.
 * A death goes through Fail and a finish through CoCompleteLevel, and both then ask Main to set up
 * play again. _levelObject and _levelManager belong together: Place sets both and DestroyLevel
 * clears both, so code that dereferences the manager has to run after a successful Place.
 */
#include "game/LevelFlow.h"

#include <string>

#include "audio/SoundManager.h"
#include "audio/SoundSynthesizer.h"
#include "game/CoreServices.h"
#include "game/Features.h"
#include "game/GameScreen.h"
#include "game/LevelCompleteAnimation.h"
#include "game/LevelManager.h"
#include "game/Main.h"
#include "game/PlayerObj.h"
#include "game/PowerGauge.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "geometry/RoadGenerator.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Log.h"
#include "platform/core/MemoryTrim.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/sequence/ManualCoroutine.h"
#include "platform/sequence/Sequences.h"

namespace tumblix {
namespace {

using platform::GameObject;
using Wait = platform::ManualCoroutine::Wait;

const char* kNoLevelTableMessage =
    "没有可玩的关卡\nNo levels to play:\nthe level table is empty or missing.";
const char* kNoLevelMessage = "关卡加载失败\nThis level could not be loaded.";

// A level that builds but cannot be played counts as broken, as one that does not build.
std::string PlayabilityProblem(const GameObject& level, const std::string& path) {
    // An empty result means playable; otherwise the text is the reason, ready for the log.
    if (!level.GetComponent<LevelManager>()) return path + " has no LevelManager";
    if (!level.GetComponentInChildren<PlayerObj>(true)) return path + " has no player ball";
    return "";
}

platform::Scene* SceneOf(Main& main) {
    return main.gameObject()->scene() ? main.gameObject()->scene() : platform::Scene::Current();
}

}  // namespace

// Zeroes the failure count, which Fail leaves alone when it resets Main directly, so deaths add up
// over retries of one level. The level object is read after main.Reset, so the report names the
// level standing then, not the one before.
void LevelFlow::StartLevel(Main& main) {
    _failureCount = 0;
    main.Reset();
    if (GameObject* level = levelObject())
        CoreServices::Instance->OnLevelStart(_level, level->name);
    else
        platform::Log::Warning("Main.StartLevel: no level is loaded; no start is reported");
}

void LevelFlow::Reset(Main& main) {
    CoreServices& hub = *CoreServices::Instance;
    if (vantu::SoundSynthesizer* synth = hub.SoundSynthesizer()) synth->SetTonality(60, _toMinor);
    // The number is read from the save on each reset, so a step past a broken level in
    // BuildNumbered lasts only until here unless the save has moved on too.
    _level = hub.SaveData()->level;
    main._infinity.SetBestScoreLogN(hub.SaveData()->bestScoreLogN);
    main._rig.ResetSea();
    main.InstantiateLevel();
}

void LevelFlow::DestroyLevel() {
    if (GameObject* old = levelObject()) {
        old->SetActive(false);
        if (old->scene()) old->scene()->Destroy(old);
    }
    // The manager is a plain pointer into the destroyed tree, so it is dropped together with the
    // handle; if the next load fails, both stay null.
    _levelObject = platform::ObjectHandle();
    _levelManager = nullptr;
}

void LevelFlow::InstantiateLevel(Main& main) {
    DestroyLevel();
    // Levels differ in size, and building one parses its whole file: what the old level
    // and the parse freed goes back at the end of the frame instead of staying for good.
    platform::MemoryTrim::Request();

    // Stays false in the endless mode. When the unlock check opens a dialog, the time scale is
    // left as it is instead of being set to 1 below.
    bool dialogOpened = false;
    if (Main::infinityMode) {
        main._infinity.ShowBestScore(main);
    } else {
        dialogOpened = main._infinity.UnlockCheck(main);
        main._screen.ShowLevelLabel(main, _level);
    }

    std::unique_ptr<GameObject> tree = BuildTree(main);
    // On either failure the reason is already on screen and _levelManager is null, so nothing
    // below may run.
    if (!tree || !Place(main, std::move(tree))) return;

    // Has to come before the camera: ManualStart finds the player and works out the road vectors.
    StartManager(main);
    // Framed at once, without easing; this also forgets the previous road's bending.
    if (PlayerObj* player = _levelManager->PlayerObj()) main.UpdateCamera(*player, 0, true);
    if (!dialogOpened) platform::Time::setTimeScale(1);
    GameScreen::SetActive(main._levelCompleteAnimation, false);
    if (Main::infinityMode && !CoreServices::Instance->SaveData()->hasPlayInfinity)
        main._infinity.StartIntro(main);
}

// Builds without touching the scene, so a rejected tree is simply dropped. The endless level gets
// one try, while numbered levels may step forward through the table. The final check on tree
// catches both routes, including a build that failed without giving a reason.
std::unique_ptr<GameObject> LevelFlow::BuildTree(Main& main) {
    std::unique_ptr<GameObject> tree;
    std::string error;
    const auto& table = main._settings.levelTable();
    if (Main::infinityMode) {
        tree = platform::Prefab::Build(Main::kInfinityLevelPath, &error);
        if (tree) error = PlayabilityProblem(*tree, Main::kInfinityLevelPath);
        if (!error.empty()) {
            tree.reset();
            platform::Log::Exception("level load failure: InfinityLevel " + error);
        }
    } else if (!table || table->Count() == 0) {
        platform::Log::Exception("level load failure: the level table is empty or missing");
        main._screen.ShowUnplayable(main, kNoLevelTableMessage,
                                    "the level table is empty or missing");
        // Leaves here so that the general message below does not replace the one about the table.
        return nullptr;
    } else {
        tree = BuildNumbered(main, error);
    }
    if (!tree) {
        platform::Log::Exception("level load retry failure. CRITICAL ERROR.");
        main._screen.ShowUnplayable(main, kNoLevelMessage,
                                    Main::infinityMode
                                        ? "the endless level could not be loaded"
                                        : std::to_string(Main::kLevelLoadAttempts) +
                                              " levels in a row could not be loaded");
    }
    return tree;
}

// Needs a table with at least one entry, which BuildTree has checked. _level moves along with the
// search: if level 7 is broken and 8 is good, it is 8 on return, and the label lookup, reports and
// LevelPath use 8 from then on.
std::unique_ptr<GameObject> LevelFlow::BuildNumbered(Main& main, std::string& error) {
    const LevelTable& table = *main._settings.levelTable();
    std::unique_ptr<GameObject> tree;
    for (int attempt = 0; attempt < Main::kLevelLoadAttempts && !tree; ++attempt) {
        const std::string name = table.GetName(_level);
        const std::string path = Main::kLevelFolder + name;
        platform::Log::Info("InstantiateLevel: " + path);
        // The builder hook, when set, takes the place of the plain prefab build; LevelHotReload
        // uses it to fall back to a good version.
        tree = Main::levelBuilder ? Main::levelBuilder(path, &error)
                                  : platform::Prefab::Build(path, &error);
        // Levels are big and each is built once in a while (a retry reads the file in
        // a few milliseconds): kept parsed, every level played would stay in memory.
        platform::Prefab::Forget(path);
        // Overwrites the text left by an earlier attempt; otherwise a good level after a broken
        // one would be rejected for the old reason.
        if (tree) error = PlayabilityProblem(*tree, path);
        if (error.empty()) break;
        tree.reset();
        platform::Log::Exception("level load failure: " + name +
                                 " index=" + std::to_string(_level) + " " + error);
        _level += 1;
    }
    return tree;
}

// Ownership passes to the scene at Add, so from there on a rejected level has to be destroyed
// through the scene. The members are set only once a manager is found, which keeps them from
// pointing at a level that was refused.
bool LevelFlow::Place(Main& main, std::unique_ptr<GameObject> tree) {
    platform::Scene* scene = SceneOf(main);
    GameObject* level = scene->Add(std::move(tree), main.gameObject());
    auto* manager = level->GetComponent<LevelManager>();
    if (!manager) {
        platform::Log::Exception("level load failure: " + level->name + " has no LevelManager");
        scene->Destroy(level);
        main._screen.ShowUnplayable(main, kNoLevelMessage, level->name + " has no LevelManager");
        return false;
    }
    _levelObject = platform::ObjectHandle(level);
    _levelManager = manager;
    main._screen.HideMessage(main);
    return true;
}

void LevelFlow::StartManager(Main& main) {
    // The order matters: ApplyMassSettings works on the player and number balls that ManualStart
    // collects.
    _levelManager->ManualStart(&main._settings.materials(), main._settings.ballMeshes());
    _levelManager->ApplyMassSettings(CoreServices::Instance->RemoteConfig()->MassSettingVersion());
}

// Empty when no numbered level is loaded or the table has no entries; LevelHotReload then watches
// no level file.
std::string LevelFlow::LevelPath(const Main& main) const {
    const auto& table = main._settings.levelTable();
    if (!levelObject() || Main::infinityMode) return {};
    if (!table || table->Count() == 0) return {};
    return Main::kLevelFolder + table->GetName(_level);
}

// Swaps the running level for the given tree, which must not be null. False means the tree was
// refused and the running level is untouched. True with keptPlace false means the new level runs
// with its player at the level's own start.
bool LevelFlow::ReplaceLevel(Main& main, std::unique_ptr<GameObject> tree, bool* keptPlace) {
    if (keptPlace) *keptPlace = false;
    if (!tree->GetComponent<LevelManager>()) {
        platform::Log::Error("Main.ReplaceLevel: " + tree->name + " has no LevelManager");
        return false;
    }
    PlayerObj* old = main.Player();
    // A dead, cleared or already finishing player has no place worth keeping.
    const bool inPlay = old && !old->Dead && !old->Cleared && !old->BeyondGoalLine;
    const platform::Vec3 position = inPlay ? old->Position() : platform::Vec3{};
    platform::Vec3 velocity;
    if (inPlay)
        if (auto* rb = old->gameObject()->GetComponent<platform::RigidBody>())
            velocity = rb->velocity();
    // Position and velocity were copied above because the old player goes away with its level
    // here.
    DestroyLevel();
    Place(main, std::move(tree));
    StartManager(main);
    PlayerObj* player = _levelManager->PlayerObj();
    if (!player) return true;
    platform::Vec3 x, y, z, c;
    float width = 0, curvature = 0;
    vantu::RoadGenerator* road = _levelManager->roadGenerator;
    // The old position is used only if the new road yields vectors for it; on a road that no
    // longer does, the player stays at the start.
    if (inPlay && road && road->GetRoadVectors(x, y, z, c, width, curvature, position)) {
        player->transform().SetPosition(position);
        if (auto* rb = player->gameObject()->GetComponent<platform::RigidBody>())
            rb->SetVelocity(velocity);
        // ManualStart computed these at the start position, so they are worked out again where the
        // player now is.
        _levelManager->UpdateRoadVectors();
        if (keptPlace) *keptPlace = true;
    }
    main.UpdateCamera(*player, 0, true);
    return true;
}

// The report comes before the reset because it needs the level and player that failed. After three
// deaths the count is 3, and that is what CoCompleteLevel reports if the level is then finished.
void LevelFlow::Fail(Main& main, PlayerObj& player) {
    _failureCount += 1;
    CoreServices::Instance->OnLevelFail(_level, levelObject()->name, player.Number(),
                                        player.Position());
    main.Reset();
}

void LevelFlow::CompleteLevel(Main& main) {
    if (main._sequence.running())
        platform::Log::Exception("GameManager.CompleteLevel : coroutine exists.");
    main._sequence = platform::Sequences::Start(main.CoCompleteLevel());
}

// Runs in stages, giving up control at each co_yield: goal effect and connection window, then
// banner or picture with sound and report, then the interstitial, then the next level. The player
// and level are looked up again after a wait instead of being held across it.
platform::CoSequence LevelFlow::CoCompleteLevel(Main& main) {
    CoreServices* hub = CoreServices::Instance;
    GameScreen::SetActive(main._powerGauge, true);
    if (main._goalEffect) {
        main._goalEffect->gameObject()->SetActive(true);
        if (PlayerObj* player = main.Player())
            main._goalEffect->transform().SetPosition(player->Position());
        main._goalEffect->Play();
    }
    co_yield hub->CoTryShowNoConnectionWindow();

    const RemoteConfig& config = *hub->RemoteConfig();
    // Version 22 and up plays the animated banner, lower versions show the plain picture. The
    // choice is kept for the whole sequence, so the end clip matches the start.
    const bool banner = config.LevelCompleteVersion() >= 22;
    if (banner) {
        GameScreen::SetActive(main._levelCompleteAnimation, true);
        if (main._levelCompleteAnimation) main._levelCompleteAnimation->PlayStart(1);
    } else {
        GameScreen::SetActive(main._levelComplete, true);
    }
    if (Features::PlaysEventSounds(config.SeVersion()))
        if (vantu::SoundManager* sound = hub->SoundManager())
            sound->PlaySe("level_complete", 0, false, true, 1, 0.5f);
    GameObject* level = levelObject();
    // Has to precede StartLevel, which sets the failure count back to zero.
    hub->OnLevelEnd(_level, level ? level->name : std::string(), _failureCount);
    if (PlayerObj* player = main.Player(); player && main._powerGauge)
        main._powerGauge->AddExpGauge(static_cast<float>(player->Number()));
    // Keeps the banner or picture up for 2.6 before the end clip and the interstitial.
    co_yield Wait(2.6f);

    if (banner && main._levelCompleteAnimation) main._levelCompleteAnimation->PlayEnd(1);
    co_yield hub->CoShowInterstitial("normal");

    main.TryPlayBgm();
    GameScreen::SetActive(main._levelComplete, false);
    // The goal effect and gauge are hidden only after this call, so they stay up while the next
    // level is being set up.
    main.StartLevel();
    GameScreen::SetActive(main._goalEffect, false);
    GameScreen::SetActive(main._powerGauge, false);
    // Drops the handle from inside the sequence, so the next CompleteLevel does not find it still
    // set.
    main._sequence = platform::SequenceHandle();
}

}  // namespace tumblix
