#pragma once
// A headless game world per test: a fresh game context (clock, physics, tweens, sequences,
// hub, mode), a scene, the frame loop with the level manager's step and the standard hooks,
// a hub with a save record and settings, the fixture assets, a temporary data folder and a
// recorder of sound cues and errors.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/BallAssets.h"
#include "game/BallSoundCue.h"
#include "game/CoreServices.h"
#include "game/GameContext.h"
#include "game/GameRuleComponents.h"
#include "game/InputHandlerRect.h"
#include "game/LevelManager.h"
#include "game/Main.h"
#include "game/Numbes.h"
#include "game/PlayerObj.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Prefab.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Material.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/RegisterRenderComponents.h"
#include "platform/render/Screen.h"
#include "platform/run/FrameHooks.h"
#include "platform/sequence/Sequences.h"
#include "platform/store/KeyValueStore.h"
#include "platform/tween/Tweens.h"
#include "support/TempDir.h"

namespace gametest {
using namespace platform;
using namespace tumblix;

class GameTestFixture {
public:
    GameTestFixture() : loop(scene) {
        setenv("TUMBLIX_DATA_DIR", data.path().c_str(), 1);
        KeyValueStore::ResetShared();
        Assets::AddSearchPath(Assets::Root().parent_path() / "tests" / "game" / "fixtures");
        RegisterPhysicsComponents();
        RegisterRenderComponents();
        RegisterGameRuleComponents();
        Screen::SetSize(1080, 1920);
        Scene::SetCurrent(&scene);
        Log::SetEcho(false);
        _sub = Log::Subscribe([this](const std::string& m, const std::string&, LogType t) {
            if (t == LogType::Error || t == LogType::Exception) errors.push_back(m);
            logs.push_back(m);
        });
        BallSoundCue::listener = [this](const BallSoundCue& c) { cues.push_back(c); };

        saveData = std::make_unique<SaveData>();
        remoteConfig = std::make_unique<RemoteConfig>(saveData.get());
        hub = scene.CreateObject("CoreServices")->AddComponent<CoreServices>();
        hub->SetSaveData(saveData.get());
        hub->SetRemoteConfig(remoteConfig.get());
        CoreServices::Instance = hub;
        input = scene.CreateObject("Input")->AddComponent<InputHandlerRect>();

        // The manager steps the balls before the world moves them, as Main does.
        loop.AddHook(FrameLoop::Phase::FixedStep, [this] {
            if (manager) manager->ManualFixedUpdate(Time::fixedDeltaTime(), input);
        });
        FrameHooks::Install(loop);
    }
    ~GameTestFixture() {
        BallSoundCue::listener = nullptr;
        Log::Unsubscribe(_sub);
        scene.Clear();
        Scene::SetCurrent(nullptr);
        KeyValueStore::ResetShared();
        unsetenv("TUMBLIX_DATA_DIR");
    }

    static std::string BallPath(long long n) {
        return "Prefabs/TestBalls/Ball" + std::to_string(n);
    }

    // A level root with its manager; no road generator, so the road frame is straight.
    GameObject* Level(const std::string& name = "TestLevel") {
        level = scene.CreateObject(name);
        return level;
    }
    template <class M = LevelManager>
    M* AddManager() {
        auto* m = level->AddComponent<M>();
        return m;
    }
    // A flat road on y = 0 along +z from z = -5.
    GameObject* Road(float length = 200, float width = 14, GameObject* parent = nullptr) {
        auto mesh = std::make_shared<MeshData>();
        int nz = int(length / 2), nx = int(width / 2);
        for (int z = 0; z <= nz; ++z)
            for (int x = 0; x <= nx; ++x)
                mesh->positions.push_back({x * 2 - width / 2, 0, z * 2.0f - 5});
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) {
                uint16_t a = uint16_t(z * (nx + 1) + x), b = uint16_t(a + 1);
                uint16_t c = uint16_t(a + nx + 1), d = uint16_t(c + 1);
                mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
            }
        auto road = std::make_unique<GameObject>("Road");
        road->AddComponent<MeshCollider>()->SetMesh(mesh);
        return scene.Add(std::move(road), parent ? parent : level);
    }
    // The player with visuals 2 ... 4096 and, when asked, a big-number ball kept with it.
    PlayerObj* Player(Vec3 position, bool withBigNumber = false) {
        GameObject* g = scene.CreateObject("Player", level);
        g->transform().SetPosition(position);
        auto* rb = g->AddComponent<RigidBody>();
        rb->mass = 1;
        auto* p = g->AddComponent<PlayerObj>();
        for (int ln = 1; ln <= 12; ++ln) p->_ballsPref.push_back(BallPath(1LL << ln));
        if (withBigNumber) {
            auto tree = Prefab::Build(BallPath(4096));
            tree->RemoveComponent(tree->GetComponent<RigidBody>());
            tree->name = "BigNumber";
            tree->SetActive(false);
            GameObject* big = scene.Add(std::move(tree), g);
            p->_bigNumber = big->GetComponent<Numbes>();
        }
        return p;
    }
    Numbes* Ball(long long number, Vec3 position, GameObject* parent = nullptr) {
        GameObject* g = Prefab::Instantiate(BallPath(number), parent ? parent : level, &scene);
        g->transform().SetPosition(position);
        return g->GetComponent<Numbes>();
    }
    void Start() {
        manager = level->GetComponent<LevelManager>();
        manager->ManualStart(nullptr, {});
    }
    void SetGauge(int level) { KeyValueStore::Shared().SetInt("powerGaugeLevel", level); }

    // Frames of 1/50 s: one physics step each.
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) {
            input->ManualUpdate(dt);
            loop.RunFrame(dt);
            scene.FlushDestroyed();
        }
    }
    bool Logged(const std::string& text) const {
        for (auto& l : logs)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    int LogCount(const std::string& text) const {
        int n = 0;
        for (auto& l : logs) n += l.find(text) != std::string::npos;
        return n;
    }
    bool CuePlayed(const std::string& clip) const {
        for (auto& c : cues)
            for (auto& k : c.clips)
                if (k.name == clip) return true;
        return false;
    }

    // First in, last out: the scene's objects leave the world and the hub of this context.
    GameContext context;
    testsupport::TempDir data{"tumblix-rules"};
    Scene scene;
    FrameLoop loop;
    std::unique_ptr<SaveData> saveData;
    std::unique_ptr<RemoteConfig> remoteConfig;
    CoreServices* hub = nullptr;
    InputHandlerRect* input = nullptr;
    GameObject* level = nullptr;
    LevelManager* manager = nullptr;
    std::vector<std::string> errors, logs;
    std::vector<BallSoundCue> cues;

private:
    int _sub = 0;
};

// Runs frames until cond holds; false after max frames.
template <class F>
bool RunUntil(GameTestFixture& f, F cond, int max = 200) {
    for (int i = 0; i < max; ++i) {
        if (cond()) return true;
        f.Frames(1);
    }
    return cond();
}

}  // namespace gametest
