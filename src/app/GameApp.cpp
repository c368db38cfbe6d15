#include "app/GameApp.h"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/AutoPlayer.h"
#include "app/InputRecording.h"
#include "app/LevelProgress.h"
#include "app/RunStats.h"
#include "framework/SystemService.h"
#include "game/CoreServices.h"
#ifdef __EMSCRIPTEN__
#include "game/LevelManager.h"
#include "platform/ui/Label.h"
#endif
#include "game/GameRegistry.h"
#include "game/Main.h"
#include "game/LevelTable.h"
#include "game/PlayerObj.h"
#include "game/PowerGaugeExpTableSO.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Prefab.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/services/ServiceSettings.h"
#include "platform/store/DataFolder.h"
#include "platform/store/InstanceLock.h"
#include "platform/store/KeyValueStore.h"
#include "platform/sequence/Sequences.h"
#include "platform/tween/Tweens.h"

namespace tumblix {
namespace {

constexpr const char* kGameScene = "Prefabs/GameScene";
// A headless run with no limit of its own stops after this much simulated time.
constexpr float kDefaultHeadlessSeconds = 300.0f;

uint64_t Fnv1a(const std::string& text, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

GameApp::GameApp(AppOptions options) : _options(std::move(options)) {}

GameApp::~GameApp() { ShutDown(); }

bool GameApp::StartUp(std::string& error) {
    if (!_options.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(_options.dataDir, ec);
        setenv("TUMBLIX_DATA_DIR", _options.dataDir.c_str(), 1);
    }
    // One copy per data folder: a second one would write over the first one's save.
    if (!platform::InstanceLock::AcquireForProcess(platform::DataFolder::Ensure(), error))
        return false;
    platform::ServiceSettings::Reload();
    for (const std::string& a : _options.serviceSettings)
        if (!platform::ServiceSettings::Get().Apply(a)) {
            error = "bad --service setting " + a;
            return false;
        }
    if (_options.autoplay) {
        // Nobody is there to press an ad's close button or a dialog's "Not now".
        platform::ServiceSettings::Get().Apply("adAutoClose=true");
        platform::ServiceSettings::Get().Apply("reviewAutoClose=true");
    }
    platform::Random::Seed(_options.seed);
    platform::Time::Reset();
    platform::Time::setTimeScale(1);
    RegisterAllGameComponents();

    if (!_options.headless) {
        std::string why;
        _window = platform::Window::Create(_options.width, _options.height, "Tumblix", false, &why);
        if (!_window) {
            error = "cannot open a window: " + why + "\nrun with --headless to play without one";
            return false;
        }
        platform::Input::Attach(*_window);
        if (_options.uncapped) SDL_GL_SetSwapInterval(0);
        _renderer = platform::Renderer::Create(_window.get());
        if (!_renderer) {
            error = "cannot start the renderer\nrun with --headless to play without one";
            return false;
        }
    } else {
        _renderer = platform::Renderer::CreateHeadless(_options.width, _options.height);
    }
    // The road's rails are a quarter unit high: their shadow on its floor is a strip a few
    // pixels wide, not worth a shadow look-up over the whole road.
    _renderer->longMeshesShadowEachOther = false;

    platform::AudioSystem::Options audio;
    audio.headless = _options.headless;
    // Headless runs must repeat exactly: clip loads finish in frame order.
    audio.threadedLoads = !_options.headless;
#ifdef __EMSCRIPTEN__
    audio.threadedLoads = false;  // no threads in a page
#endif
    platform::AudioSystem::Start(audio);
    platform::Assets::AddSearchPath(platform::AudioSystem::GeneratedAssetsFolder());

    _scene = std::make_unique<platform::Scene>();
    platform::Scene::SetCurrent(_scene.get());
    _loop = std::make_unique<platform::FrameLoop>(*_scene);
    _stats = std::make_unique<RunStats>();
    if (_window)
        _window->SetPauseCallback([this](bool paused) { _scene->SendApplicationPause(paused); });

    using Phase = platform::FrameLoop::Phase;
    _loop->AddHook(Phase::BeginFrame, [this] {
        platform::Input::BeginFrame();
        if (_window) _window->PollEvents();
        if (_replay) _replay->Frame(_frame);
        if (_autoPlayer) _autoPlayer->Frame(*_scene);
        if (_recorder) {
            std::map<int, platform::Vec2> held;
            for (const auto& t : platform::Input::touches()) held[t.pointerId] = t.position;
            _recorder->Frame(_frame, held);
        }
    });
    _loop->AddHook(Phase::FixedStep,
                   [] { platform::PhysicsWorld::Get().Step(platform::Time::fixedDeltaTime()); });
    _loop->AddHook(Phase::AfterUpdate, [] { platform::Sequences::Step(); });
    _loop->AddHook(Phase::Tweens, [] {
        platform::Tweens::Update(platform::Time::deltaTime(), platform::Time::unscaledDeltaTime());
    });
    _loop->AddHook(Phase::EndOfFrame, [this] {
        platform::AudioSystem::Frame(platform::Time::unscaledDeltaTime());
        _renderer->Render(*_scene);
        if (!_options.screenshotFile.empty() && _frame == _options.screenshotFrame) {
            if (_renderer->SaveScreenshot(_options.screenshotFile))
                platform::Log::Info("Screenshot saved: " + _options.screenshotFile);
            else
                platform::Log::Error("Screenshot failed (headless runs draw nothing): " +
                                     _options.screenshotFile);
            _screenshotTaken = true;
        }
        if (_window) _window->Swap();
    });

    if (!_options.replayFile.empty()) {
        _replay = std::make_unique<InputReplay>();
        if (!_replay->Open(_options.replayFile, error)) return false;
    }
    if (!_options.recordFile.empty()) {
        _recorder = std::make_unique<InputRecorder>();
        nlohmann::json header = {{"seed", _options.seed},
                                 {"frameDt", _options.frameDt},
                                 {"size", {_options.width, _options.height}}};
        if (!_recorder->Open(_options.recordFile, header, error)) return false;
    }
    if (_options.autoplay) {
        _autoPlayer = std::make_unique<AutoPlayer>();
        _autoPlayer->preferEndless = _options.endless;
        _autoPlayer->SetSkill(_options.skill, _options.seed);
    }
    Main::debugKeysEnabled = _options.dev;

    // The hub exists before the first scene object, as on a device.
    vantu::SystemService::forcedTestGroups = _options.abOverrides;
    if (!CoreServices::InitBeforeSceneLoad()) {
        error = "the services hub Prefabs/CoreServices could not be loaded";
        return false;
    }
    if (_options.startLevel && !StartAtLevel(*_options.startLevel, error)) return false;
    if (!platform::Prefab::Instantiate(kGameScene, nullptr, _scene.get())) {
        error = "the game scene " + std::string(kGameScene) + " could not be loaded";
        return false;
    }
    return true;
}

bool GameApp::StartAtLevel(int level, std::string& error) {
    SaveData* save = CoreServices::Instance ? CoreServices::Instance->SaveData() : nullptr;
    platform::KeyValueStore& store = platform::KeyValueStore::Shared();
    if (!save) {
        error = "--start-level: the save record is not there";
        return false;
    }
    // Only a fresh install: a player's own progress is never written over.
    if (save->level != 0 || save->totalLevelCount != 0 || store.HasKey("powerGaugeLevel") ||
        store.HasKey("powerGaugeExp")) {
        error = "--start-level needs a fresh install; this data folder holds progress";
        return false;
    }
    const int cleared = level - 1;
    std::string tableName = RemoteConfig::DefaultLevelTableName;
    if (const RemoteConfig* config = CoreServices::Instance->RemoteConfig())
        tableName = config->LevelTableName();
    std::optional<LevelTable> table = LevelTable::Load(tableName, RemoteConfig::DefaultLevelTableName);
    std::vector<PowerGaugeExpTable> rows;
    if (auto so = PowerGaugeExpTableSO::Load("PowerGaugeExpTable")) rows = so->expTablesList;
    std::vector<std::string> names = table ? table->levels : std::vector<std::string>();
    std::optional<nlohmann::json> typical = platform::Assets::LoadJson("LevelProgress");
    nlohmann::json merges = typical && typical->is_object() && typical->contains("typicalMerges")
                                ? (*typical)["typicalMerges"]
                                : nlohmann::json();
    LevelProgress progress =
        LevelProgress::After(names, cleared, rows, merges, [](const std::string& name) {
            std::optional<nlohmann::json> j = platform::Assets::LoadJson("Prefabs/Levels/" + name);
            return j ? *j : nlohmann::json();
        });
    save->level = cleared;
    save->totalLevelCount = cleared;
    // The endless offer came after the fifth clear; it was answered then.
    if (cleared >= 5) save->unlockInfinity = true;
    save->Save();
    store.SetInt("powerGaugeLevel", progress.gaugeLevel);
    store.SetInt("powerGaugeExp", progress.gaugeExp);
    store.Flush();
    _start = {{"level", level}, {"gaugeLevel", progress.gaugeLevel}, {"gaugeExp", progress.gaugeExp}};
    platform::Log::Info("Start at level " + std::to_string(level) + ": gauge " +
                        std::to_string(progress.gaugeLevel) + ", experience " +
                        std::to_string(progress.gaugeExp));
    return true;
}

bool GameApp::LimitReached() const {
    if (_window && _window->quitRequested()) return true;
    if (_screenshotTaken) return true;
    if (_options.frames && _frame >= *_options.frames) return true;
    float simulated = platform::Time::unscaledTime();
    if (_options.seconds && simulated >= *_options.seconds) return true;
    if (_options.headless && !_options.seconds && !_options.levels && !_options.frames &&
        _options.replayFile.empty() &&
        simulated >= kDefaultHeadlessSeconds)
        return true;
    if (_options.levels) {
        int done = _options.endless ? _stats->endlessRuns() - 1
                                    : static_cast<int>(_stats->cleared().size());
        if (done >= *_options.levels) return true;
    }
    if (_replay && _options.headless && !_options.seconds && !_options.levels &&
        _frame > _replay->lastFrame() + 600)
        return true;
    return false;
}

void GameApp::Frame(float dt) {
    ++_frame;
    if (_options.uncapped) platform::Time::setTargetFrameRate(-1);
    auto t0 = std::chrono::steady_clock::now();
    _loop->RunFrame(dt);
    float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (_frame > 1) _frameMs.Add(ms);
    if (_options.endless && !_endlessEntered) EnterEndless();
}

void GameApp::EnterEndless() {
    Main* main = _scene->FindObjectOfType<Main>();
    if (!main || !main->started() || !CoreServices::Instance || !CoreServices::Instance->SaveData())
        return;
    // Asked for on the command line: open the mode as the unlock would.
    SaveData& save = *CoreServices::Instance->SaveData();
    if (!save.unlockInfinity) {
        save.unlockInfinity = true;
        save.Save();
    }
    if (!Main::infinityMode) main->SwitchInfinityMode(true);
    _endlessEntered = Main::infinityMode;
}

int GameApp::Run() {
    std::string error;
    auto wallStart = std::chrono::steady_clock::now();
    if (!StartUp(error)) {
        std::fprintf(stderr, "tumblix: %s\n", error.c_str());
        return 1;
    }
    Frame(_options.headless ? _options.frameDt : 1.0f / 60.0f);
    _startupMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    if (_options.headless) {
        float dt = _options.frameDt;
        if (_replay && _replay->frameDt() > 0) dt = _replay->frameDt();
        while (!LimitReached()) Frame(dt);
    } else {
        uint64_t last = SDL_GetPerformanceCounter();
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        while (!LimitReached()) {
            uint64_t now = SDL_GetPerformanceCounter();
            float dt = static_cast<float>((now - last) / freq);
            last = now;
            // The first frame and frames after a stall count as one target frame.
            if (dt <= 0 || dt > 0.25f) dt = 1.0f / 60.0f;
            // A replay shown in a window keeps the recording's clock, so its frames match.
            if (_replay && _replay->frameDt() > 0) dt = _replay->frameDt();
            Frame(dt);
        }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    float simulated = platform::Time::unscaledTime();
    _summary = _stats->ToJson();
    int best = 0;
    if (CoreServices::Instance && CoreServices::Instance->SaveData())
        best = CoreServices::Instance->SaveData()->bestScoreLogN;
    _summary["bestEndlessScoreLogN"] = best;
    _summary["frames"] = _frame;
    _summary["simulatedSeconds"] = simulated;
    _summary["wallSeconds"] = wall;
    _summary["ratio"] = wall > 0 ? simulated / wall : 0.0;
    _summary["stateHash"] = StateHash();
    if (!_start.is_null()) _summary["start"] = _start;
    if (PlayerObj* p = _scene->FindObjectOfType<PlayerObj>()) {
        platform::Vec3 pos = p->Position();
        _summary["player"] = {{"position", {pos.x, pos.y, pos.z}},
                              {"number", p->Number()},
                              {"dead", p->Dead},
                              {"cleared", p->Cleared}};
    }
    _summary["startupMs"] = _startupMs;
    if (_frameMs.count() > 0)
        _summary["frameMs"] = {{"median", _frameMs.Percentile(0.5)},
                               {"p95", _frameMs.Percentile(0.95)},
                               {"p99", _frameMs.Percentile(0.99)}};
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    _summary["peakRssMb"] = usage.ru_maxrss / 1024.0;
    _summary["errors"] = platform::Log::Count(platform::LogType::Error) +
                         platform::Log::Count(platform::LogType::Exception);
    ShutDown();
    return 0;
}

#ifdef __EMSCRIPTEN__
bool GameApp::StartInBrowser() {
    std::string error;
    if (!StartUp(error)) {
        std::fprintf(stderr, "tumblix: %s\n", error.c_str());
        return false;
    }
    static double last = 0;
    last = emscripten_get_now();
    emscripten_set_main_loop_arg(
        [](void* self) {
            double now = emscripten_get_now();
            float dt = static_cast<float>((now - last) / 1000.0);
            last = now;
            // A hidden tab gets no frames; the first frame back counts as one target frame.
            if (dt <= 0 || dt > 0.25f) dt = 1.0f / 60.0f;
            static_cast<GameApp*>(self)->Frame(dt);
        },
        this, 0, 0);
    return true;
}

nlohmann::json GameApp::BrowserState() const {
    nlohmann::json state = {{"frame", _frame}};
    if (CoreServices::Instance && CoreServices::Instance->SaveData())
        state["savedLevel"] = CoreServices::Instance->SaveData()->level;
    if (!_scene) return state;
    if (Main* main = _scene->FindObjectOfType<Main>()) state["started"] = main->started();
    for (platform::Label* label : _scene->FindObjectsOfType<platform::Label>())
        if (label->gameObject()->name == "LevelText") state["levelLabel"] = label->text;
    if (PlayerObj* p = _scene->FindObjectOfType<PlayerObj>()) {
        platform::Vec3 pos = p->Position();
        state["player"] = {{"position", {pos.x, pos.y, pos.z}},
                           {"dead", p->Dead},
                           {"cleared", p->Cleared}};
        // Across the road: positive is to the player's right.
        if (LevelManager* level = _scene->FindObjectOfType<LevelManager>())
            state["player"]["across"] = platform::Dot(pos - level->RoadCenter, level->RoadXAxis);
    }
    return state;
}
#endif

std::string GameApp::StateHash() const {
    std::string state;
    if (CoreServices::Instance && CoreServices::Instance->SaveData()) {
        const SaveData& s = *CoreServices::Instance->SaveData();
        state += std::to_string(s.level) + "/" + std::to_string(s.totalLevelCount) + "/" +
                 std::to_string(s.bestScoreLogN) + "/" + std::to_string(s.unlockInfinity) +
                 std::to_string(s.hasPlayInfinity);
    }
    if (_scene)
        if (PlayerObj* p = _scene->FindObjectOfType<PlayerObj>()) {
            platform::Vec3 pos = p->Position();
            char buf[96];
            std::snprintf(buf, sizeof buf, "|%.4f,%.4f,%.4f", pos.x, pos.y, pos.z);
            state += buf;
        }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(state)));
    return hex;
}

void GameApp::ShutDown() {
    if (_recorder) _recorder->Close();
    if (_scene) {
        // Destroying the hub lets its file writer finish queued saves.
        _scene->Clear();
        platform::Scene::SetCurrent(nullptr);
    }
    _loop.reset();
    _scene.reset();
    platform::Sequences::Clear();
    platform::Tweens::KillAll();
    platform::PhysicsWorld::Get().Reset();
    if (platform::AudioSystem::started()) platform::AudioSystem::Shutdown();
    _renderer.reset();
    _window.reset();
}

}  // namespace tumblix
