/*
 * Holds the shared assets and remote settings a scene works with, and applies them. TryApplyAbTest
 * waits for the test groups, picks the music and triggers one further configuration pass through
 * Main. ApplyRemoteConfig then sets masses, gravity, sound, the level table and the vibration
 * switch. The methods that read configuration or sound go through CoreServices::Instance without a
 * null check, so it must exist before they are called.
 */
#include "game/SceneSettings.h"

#include "audio/SoundManager.h"
#include "framework/IVibrator.h"
#include "game/CoreServices.h"
#include "game/Features.h"
#include "game/GameScreen.h"
#include "game/LevelManager.h"
#include "game/Main.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "game/VibrationToggle.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Material.h"
#include "platform/render/Materials.h"
#include "platform/render/MeshFilter.h"

namespace tumblix {
namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

void SceneSettings::CollectBallMeshes(const std::vector<platform::GameObject*>& objects) {
    _ballMeshes.clear();
    for (platform::GameObject* g : objects) {
        // A null object or one without children yields a null filter, so it is logged and stored
        // as a null mesh just like a child without a mesh.
        auto* filter =
            g && g->childCount() > 0 ? g->child(0)->GetComponent<platform::MeshFilter>() : nullptr;
        // A gap keeps the list indexed by log number.
        if (!filter || !filter->mesh)
            platform::Log::Error("Main: a ball mesh object has no mesh on its first child");
        _ballMeshes.push_back(filter ? filter->mesh : nullptr);
    }
}

void SceneSettings::LoadOverrideMaterials() {
    _materials.clear();
    const std::string folder =
        "Materials/" + std::to_string(CoreServices::Instance->RemoteConfig()->RenderingVersion());
    // Keyed by name, so of two materials with the same name the later one stays.
    for (const auto& m : platform::Materials::LoadFolder(folder))
        if (m) _materials[m->name] = m;
}

bool SceneSettings::TryApplyAbTest(Main& main) {
    CoreServices& hub = *CoreServices::Instance;
    if (!hub.SaveData()->TestGroupAssigned()) return false;
    // Refreshed on each call once the groups are assigned, even after the one-time part below has
    // run.
    _bgmName = hub.RemoteConfig()->BgmName();
    if (_abTestApplied) return false;
    // Set before the call into Main, so a nested call to this method returns false instead of
    // applying twice.
    _abTestApplied = true;
    main.ApplyRemoteConfig();
    return true;
}

void SceneSettings::ApplyRemoteConfig(Main& main) {
    CoreServices& hub = *CoreServices::Instance;
    const RemoteConfig& config = *hub.RemoteConfig();
    const SaveData& save = *hub.SaveData();
    if (main.levelObject() && main.levelManager())
        main.levelManager()->ApplyMassSettings(config.MassSettingVersion());
    // Versions other than 14 and 12 leave the gravity as it is, including a value set by an
    // earlier call.
    if (config.MassSettingVersion() == 14)
        platform::PhysicsWorld::Get().SetGravity({0, -39.81f, 0});
    else if (config.MassSettingVersion() == 12)
        platform::PhysicsWorld::Get().SetGravity({0, -39.91f, 0});
    if (Features::UsesSynthesizer(config.SeVersion())) hub.EnableSoundSynthesizer();
    _levelTable = LevelTable::Load(config.LevelTableName(), RemoteConfig::DefaultLevelTableName);

    const vantu::IVibrator* vibrator = hub.Vibrator();
    const bool hasVibrator = vibrator && vibrator->HasVibrator();
    platform::Log::Info(std::string("VibratorUI : ") + TrueFalse(save.TestGroupAssigned()) + " " +
                        TrueFalse(hasVibrator) + " " + TrueFalse(config.VibrationUiEnabled()) +
                        " " + std::to_string(save.TestGroupCount()));
    // Until the groups are assigned the toggle keeps its current visibility; afterwards it needs
    // both a vibrator on the device and the configuration's consent.
    if (save.TestGroupAssigned())
        GameScreen::SetActive(main._vibrationToggle, hasVibrator && config.VibrationUiEnabled());
}

void SceneSettings::TryPlayBgm() const {
    CoreServices& hub = *CoreServices::Instance;
    vantu::SoundManager* sound = hub.SoundManager();
    // The name starts empty, so no music plays before TryApplyAbTest has chosen one. Music already
    // playing is not restarted, and none is started while an ad plays.
    if (_bgmName.empty() || !sound || sound->BgmPlaying() || hub.AdPlaying()) return;
    sound->PlayBgm(_bgmName, -24, true, 0.5f, 0, 0, true);
}

}  // namespace tumblix
