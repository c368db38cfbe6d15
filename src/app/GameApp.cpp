#include "app/GameApp.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/AutoPlayer.h"
#include "app/DevReload.h"
#include "app/InputRecording.h"
#include "app/LevelProgress.h"
#include "app/RunStats.h"
#include "framework/SaveDataBase.h"
#include "app/ScreenNotice.h"
#include "framework/SystemService.h"
#include "game/CoreServices.h"
#include "game/LevelManager.h"
#include "game/GameRegistry.h"
#include "game/Main.h"
#include "game/LevelTable.h"
#include "platform/render/AppHost.h"
#include "platform/render/Camera.h"
#include "game/PlayerObj.h"
#include "game/PowerGaugeExpTableSO.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Prefab.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/MemoryTrim.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/run/FrameHooks.h"
#include "platform/run/RunContext.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/ServiceSettings.h"
#include "platform/store/DataFolder.h"
#include "platform/store/InstanceLock.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Label.h"

namespace tumblix {
namespace {

constexpr const char* kGameScene = "Prefabs/GameScene";
// A headless run with no limit of its own stops after this much simulated time.
constexpr float kDefaultHeadlessSeconds = 300.0f;
// A replay asked to go on past its recording's end stops this many frames after it.
constexpr int kReplayFramesPastEnd = 600;

uint64_t Fnv1a(const std::string& text, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// CPU time of every thread of the process (the GL driver's included), in milliseconds.
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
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
    // Nothing saved yet: the run starts as a fresh install.
    const std::filesystem::path data = platform::DataFolder::Path();
    const bool freshData = !std::filesystem::exists(data / vantu::SaveDataBase::kFileName) &&
                           !std::filesystem::exists(data / "prefs.sqlite");
    if (!_options.replayFile.empty() && !OpenReplay(freshData, error)) return false;
    if (!TakeServiceSettings(error)) return false;
    platform::Random::Seed(_options.seed);
    platform::Time::Reset();
    platform::Time::setTimeScale(1);
    RegisterAllGameComponents();
    if (!OpenScreen(error)) return false;
    StartAudio();

    _scene = std::make_unique<platform::Scene>();
    platform::Scene::SetCurrent(_scene.get());
    _loop = std::make_unique<platform::FrameLoop>(*_scene);
    _stats = std::make_unique<RunStats>();
    ConnectInput();

    using Phase = platform::FrameLoop::Phase;
    _loop->AddHook(Phase::BeginFrame, [this] {
        platform::Input::BeginFrame();
        if (_window) _window->PollEvents();
        if (_recorder) _recorder->ScreenSize(platform::Screen::width(), platform::Screen::height());
        // Recorded and automatic play keep to their own pointers.
        if (_window && !_window->paused() && !_replay && !_autoPlayer)
            platform::Input::SteerFrame(platform::Time::unscaledDeltaTime());
        if (_replay) _replay->Frame(_frame);
        if (_autoPlayer) _autoPlayer->Frame(*_scene);
        if (_devReload)
            if (Main* main = _scene->FindObjectOfType<Main>())
                _devReload->Update(*main, platform::Time::unscaledDeltaTime());
    });
    platform::FrameHooks::Install(*_loop);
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

    if (!SetUpPlay(freshData, error)) return false;
    return LoadGame(error);
}

bool GameApp::TakeServiceSettings(std::string& error) {
    platform::ServiceSettings::Reload();
    if (_replay && _replay->run().services) {
        // Exactly the recorded settings, whatever this data folder's file says.
        platform::ServiceSettings::Get() = platform::ServiceSettings();
        platform::ServiceSettings::Get().ApplyJson(*_replay->run().services, _options.replayFile);
    } else {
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
    }
    return true;
}

bool GameApp::OpenScreen(std::string& error) {
    if (!_options.headless) {
        std::string why;
        platform::AppHost::PrepareGl();
        _window = platform::Window::Create(_options.width, _options.height, "Tumblix", false, &why);
        if (!_window) {
            error = "cannot open a window: " + why + "\nrun with --headless to play without one";
            return false;
        }
        // A replay plays the recorded input only.
        if (!_replay) platform::Input::Attach(*_window);
        if (_options.uncapped) _window->DisableSwapWait();
        _renderer = platform::Renderer::Create(_window.get());
        if (!_renderer) {
            error = "cannot start the renderer\nrun with --headless to play without one";
            return false;
        }
    } else {
        _renderer = platform::Renderer::CreateHeadless(_options.width, _options.height);
    }
    if (_replay && _replay->run().dpi) platform::Screen::SetDpi(*_replay->run().dpi);
    // The road's rails are a quarter unit high: their shadow on its floor is a strip a few
    // pixels wide, not worth a shadow look-up over the whole road.
    _renderer->longMeshesShadowEachOther = false;
    return true;
}

void GameApp::StartAudio() {
    platform::AudioSystem::Options audio;
    audio.headless = _options.headless;
    // Headless runs, recordings and replays must repeat exactly: clip loads finish in frame
    // order.
    audio.threadedLoads =
        !_options.headless && _options.recordFile.empty() && _options.replayFile.empty();
    platform::AudioSystem::Start(audio);
    platform::Assets::AddSearchPath(platform::AudioSystem::GeneratedAssetsFolder());
}

void GameApp::ConnectInput() {
    if (_window) {
        // Keys and pads steer; under --dev the arrows stay the level keys.
        platform::Input::Steering steering;
        steering.arrowsSteer = !_options.dev;
        platform::Input::SetSteering(steering);
    }
    // While nobody can play the game stands still until a tap or key: game time, sound and
    // a notice. The autoplayer plays on; a replay stands still where its recording did.
    auto holdPlay = [this](bool paused) {
        platform::Time::SetPaused(paused);
        platform::AudioSystem::SetPaused(paused);
        if (paused)
            _pauseNotice.Show("已暂停\nPaused: tap or press a key to go on.");
        else
            _pauseNotice.Hide();
    };
    if (_replay) {
        const bool personPlayed = !_replay->run().autoplay.value_or(false);
        _replay->onPause = [this, holdPlay, personPlayed](bool paused) {
            if (personPlayed) holdPlay(paused);
            _scene->SendApplicationPause(paused);
        };
    } else if (_window) {
        _window->SetPauseCallback([this, holdPlay](bool paused) {
            if (_recorder) _recorder->Pause(paused);
            if (!_autoPlayer) holdPlay(paused);
            _scene->SendApplicationPause(paused);
        });
    }
}

bool GameApp::SetUpPlay(bool freshData, std::string& error) {
    if (!_options.recordFile.empty()) {
        RecordedRun run = RecordedRun::Of(_options);
        run.size = {platform::Screen::width(), platform::Screen::height()};
        run.dpi = platform::Screen::dpi();
        nlohmann::json services = platform::ServiceSettings::Get().ToJson();
        // An empty language follows the locale: keep the one that decides this run.
        services["language"] = platform::DeviceInfo::Locale();
        run.services = std::make_shared<const nlohmann::json>(std::move(services));
        run.freshData = freshData;
        _recorder = std::make_unique<InputRecorder>();
        if (!_recorder->Open(_options.recordFile, run, error)) return false;
    }
    if (_options.autoplay) {
        _autoPlayer = std::make_unique<AutoPlayer>();
        _autoPlayer->preferEndless = _options.endless;
        _autoPlayer->SetSkill(_options.skill, _options.seed);
    }
    if (_window) _window->SetHoldPause(!_replay && !_autoPlayer);
    Main::debugKeysEnabled = _options.dev;
    vantu::SystemService::debugMenuKey = _options.dev ? "F1" : "";
    if (_options.dev) {
        _devReload = MakeDevReload(recipeBuilder);
        _devReload->onError = [this](const std::string& error) {
            if (error.empty())
                _reloadNotice.Hide();
            else
                _reloadNotice.Show("Not reloaded; the last good version plays on.\n" + error);
        };
    }
    if (platform::AppHost::CanQuit())
        Main::quitHint = _window ? "\n点击或按 Esc 退出\nTap or press Esc to quit." : "";
    return true;
}

bool GameApp::LoadGame(std::string& error) {
    // The hub exists before the first scene object, as on a device.
    vantu::SystemService::forcedTestGroups = _options.abOverrides;
    // A fresh install in the window draws its test groups from a seed of its own, so
    // installs spread over the groups; headless runs, replays and a given --seed draw from
    // the run's generator and repeat.
    vantu::SystemService::testGroupSeed =
        _options.DrawsOwnTestGroups() ? std::optional<uint64_t>(platform::Random::EntropySeed())
                                      : std::nullopt;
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

bool GameApp::OpenReplay(bool freshData, std::string& error) {
    _replay = std::make_unique<InputReplay>();
    if (!_replay->Open(_options.replayFile, error)) return false;
    const RecordedRun& run = _replay->run();
    if (!_replay->SameVersion()) {
        std::string made = run.version.empty() ? "an older version (its header names none)"
                                               : "tumblix " + run.version;
        std::string what = _options.replayFile + " was recorded by " + made + ", this is tumblix " +
                           TUMBLIX_VERSION + ": it may not replay to the same end";
        if (!_options.replayAnyVersion) {
            error = what + "\nrun with --replay-any-version to play it anyway";
            return false;
        }
        platform::Log::Warning(what);
    }
    if (!run.ApplyTo(_options, error)) return false;
    if (run.freshData && *run.freshData != freshData)
        platform::Log::Warning(*run.freshData ? "The recording started on a fresh data folder and "
                                                "this one holds a save: it may not replay to the same end"
                                              : "The recording started on saved progress and this "
                                                "data folder has none: it may not replay to the same end");
    return true;
}

Main* GameApp::SceneMain() const {
    if (platform::GameObject* g = _main.Get()) return g->GetComponent<Main>();
    Main* main = _scene ? _scene->FindObjectOfType<Main>() : nullptr;
    if (main) _main = platform::ObjectHandle(main->gameObject());
    return main;
}

std::string GameApp::Unplayable() const {
    Main* main = SceneMain();
    return main ? main->unplayableReason() : std::string();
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
    _start = StartPoint{level, progress.gaugeLevel, progress.gaugeExp};
    platform::Log::Info("Start at level " + std::to_string(level) + ": gauge " +
                        std::to_string(progress.gaugeLevel) + ", experience " +
                        std::to_string(progress.gaugeExp));
    return true;
}

bool GameApp::LimitReached() const {
    if (_window && _window->quitRequested()) return true;
    // Headless, nobody could ever get past a game with no level: stop and say why.
    if (_options.headless && !Unplayable().empty()) return true;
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
    if (_replay) {
        // With a limit of its own a replay may go on past its recording, but not for long;
        // without one it ends where the recorded run did.
        const bool ownLimit = _options.seconds || _options.levels || _options.frames ||
                              !_options.screenshotFile.empty();
        const int end = _replay->endFrame();
        if (_frame >= end + kReplayFramesPastEnd) return true;
        if (!ownLimit && _replay->hasEnd() && _frame >= end) return true;
    }
    return false;
}

float GameApp::FrameTime(float wallDt) const {
    if (_replay) return _replay->FrameDt(_frame + 1, _options.frameDt);
    // A screenshot's frame number names the same moment in a window as headless.
    if (_options.headless || !_options.screenshotFile.empty()) return _options.frameDt;
    return wallDt;
}

void GameApp::Frame(float dt) {
    ++_frame;
    if (_recorder) _recorder->BeginFrame(_frame, dt);
    if (_options.uncapped) platform::Time::setTargetFrameRate(-1);
    auto t0 = std::chrono::steady_clock::now();
    _loop->RunFrame(dt);
    float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (_frame > 1) _frameMs.Add(ms);
    // What the frame drew, before the command line's switch to the endless mode moves things.
    CheckPlayerLabel();
    if (Main* main = SceneMain(); main && Main::infinityMode)
        _deathWatch.Frame(main->Player(), main->cameraRig()._mainCamera, dt);
    else
        _deathWatch.Reset();
    if (Main* main = SceneMain(); main && main->cameraRig()._mainCamera)
        _framingWatch.Frame(*main, *main->cameraRig()._mainCamera);
    if (_frame == 1) _cpuMsAtFirstFrame = ProcessCpuMs();
    if (_options.endless && !_endlessEntered) EnterEndless();
    // In a window the message stays up; a tap on it (down and up) or Esc quits. A page
    // is left by the browser's own means.
    if (_window && platform::AppHost::CanQuit() && !Unplayable().empty()) {
        const bool down = platform::Input::GetMouseButton() || platform::Input::touchCount() > 0;
        if (platform::Input::GetKeyDown("Escape") || (_pressedOnMessage && !down))
            _window->RequestQuit();
        _pressedOnMessage = down;
    }
}

void GameApp::CheckPlayerLabel() {
    Main* main = SceneMain();
    if (!main) return;
    const platform::Camera* camera = main->cameraRig()._mainCamera;
    platform::GameObject* label = main->playerHighlight().label();
    if (!camera || !label || !label->activeInHierarchy()) return;
    const float error = PlayerHighlight::FacingErrorDegrees(*label, *camera);
    ++_labelFrames;
    _labelWorstDeg = std::max(_labelWorstDeg, error);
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
    Frame(FrameTime(1.0f / 60.0f));
    _startupMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    if (_options.headless) {
        while (!LimitReached()) Frame(FrameTime(_options.frameDt));
        if (const std::string why = Unplayable(); !why.empty()) {
            std::fprintf(stderr, "tumblix: no level can be played: %s\n", why.c_str());
            ShutDown();
            return 1;
        }
    } else {
        platform::AppHost::RunFrames([this](float dt) {
            if (LimitReached()) return false;
            // A replay shown in a window keeps the recording's clock, so its frames match.
            Frame(FrameTime(dt));
            return true;
        });
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    float simulated = platform::Time::unscaledTime();
    nlohmann::json summary = _stats->ToJson();
    int best = 0;
    if (CoreServices::Instance && CoreServices::Instance->SaveData())
        best = CoreServices::Instance->SaveData()->bestScoreLogN;
    summary["bestEndlessScoreLogN"] = best;
    summary["frames"] = _frame;
    summary["simulatedSeconds"] = simulated;
    summary["wallSeconds"] = wall;
    summary["ratio"] = wall > 0 ? simulated / wall : 0.0;
    summary["stateHash"] = StateHash();
    if (_start)
        summary["start"] = {
            {"level", _start->level}, {"gaugeLevel", _start->gaugeLevel}, {"gaugeExp", _start->gaugeExp}};
    // How squarely the player's number faced the camera, over the frames it was shown.
    summary["playerLabel"] = {{"frames", _labelFrames}, {"worstFacingDeg", _labelWorstDeg}};
    // What ended each endless run, and how long it was in view before.
    if (!_deathWatch.deaths().empty()) summary["endlessDeaths"] = _deathWatch.ToJson();
    if (!_framingWatch.levels().empty()) summary["framing"] = _framingWatch.ToJson();
    if (PlayerObj* p = _scene->FindObjectOfType<PlayerObj>()) {
        platform::Vec3 pos = p->Position();
        summary["player"] = {{"position", {pos.x, pos.y, pos.z}},
                              {"number", p->Number()},
                              {"dead", p->Dead},
                              {"cleared", p->Cleared}};
    }
    summary["startupMs"] = _startupMs;
    if (_frame > 1)
        summary["cpuMsPerFrame"] = (ProcessCpuMs() - _cpuMsAtFirstFrame) / (_frame - 1);
    if (_frameMs.count() > 0)
        summary["frameMs"] = {{"median", _frameMs.Percentile(0.5)},
                               {"p95", _frameMs.Percentile(0.95)},
                               {"p99", _frameMs.Percentile(0.99)}};
    summary["peakRssMb"] = platform::MemoryTrim::PeakResidentMb();
    summary["errors"] = platform::Log::Count(platform::LogType::Error) +
                         platform::Log::Count(platform::LogType::Exception);
    _summary = std::make_unique<nlohmann::json>(std::move(summary));
    ShutDown();
    return 0;
}

bool GameApp::StartInBrowser() {
    std::string error;
    if (!StartUp(error)) {
        std::fprintf(stderr, "tumblix: %s\n", error.c_str());
        return false;
    }
    // The page plays on until it is closed, at the browser's pace. Its first frame shows the
    // level's label; the next one builds the level, which takes the browser most of a
    // second, and steps one 60th as a headless run's first frame does.
    bool startScreen = true;
    platform::AppHost::RunFrames([this, startScreen](float dt) mutable {
        if (startScreen) {
            startScreen = false;
            if (DrawStartScreen()) return true;
        }
        Frame(_frame == 0 ? 1.0f / 60.0f : dt);
        return true;
    });
    return true;
}

nlohmann::json GameApp::Summary() const { return _summary ? *_summary : nlohmann::json(); }

bool GameApp::DrawStartScreen() {
    Main* main = SceneMain();
    if (!main || !_window || !_renderer) return false;
    main->ShowStartScreen();
    _renderer->Render(*_scene);
    _window->Swap();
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
    if (_recorder) _recorder->Close(_frame);
    _pauseNotice.Hide();
    _reloadNotice.Hide();
    _devReload.reset();
    platform::Time::SetPaused(false);
    if (_scene) {
        // Destroying the hub lets its file writer finish queued saves.
        _scene->Clear();
        platform::Scene::SetCurrent(nullptr);
    }
    _loop.reset();
    _scene.reset();
    // No sequence, tween or body outlives the run; the next one starts from a fresh clock.
    platform::RunContext::Current().Reset();
    if (platform::AudioSystem::started()) platform::AudioSystem::Shutdown();
    _renderer.reset();
    _window.reset();
}

}  // namespace tumblix
