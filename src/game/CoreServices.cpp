/*
 * Sets up the game's central hub and keeps the play statistics that the level events report.
 * InitBeforeSceneLoad creates the hub from its prefab, publishes it as Instance and runs Init,
 * which builds the save data and remote settings and starts the system service. Update then adds
 * up frame times, and the level methods turn those sums into analytics events, log lines and
 * attribution tokens. The level methods use the save data without checking it, so Init must have
 * run before them.
 */
#include "game/CoreServices.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "audio/SoundSynthesizer.h"
#include "framework/AnalyticsWrapper.h"
#include "framework/DebugMenuBase.h"
#include "framework/FileWriter.h"
#include "framework/InvariantNumber.h"
#include "framework/NoConnectionWindow.h"
#include "framework/SystemService.h"
#include "game/AdKeysTumblix.h"
#include "game/AttributionTokens.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "geometry/RoadGenerator.h"
#include "platform/assets/Prefab.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/services/AttributionTracker.h"
#include "platform/services/WallClock.h"

namespace tumblix {
namespace {
using platform::Log;
using Param = vantu::AnalyticsWrapper::Param;
using EventType = vantu::AnalyticsWrapper::EventType;

int64_t L(int v) { return static_cast<int64_t>(v); }
}  // namespace

// A copy takes over only the three service pointers; save data, settings and timers start from
// their defaults until Init runs on it.
CoreServices::CoreServices(const CoreServices& o)
    : platform::ComponentT<CoreServices>(o),
      systemService(o.systemService),
      noConnectionWindow(o.noConnectionWindow),
      soundSynthesizer(o.soundSynthesizer) {}

CoreServices::CoreServices() = default;

CoreServices::~CoreServices() {
    // Only the published hub may clear the shared state; destroying another copy must not cut off
    // the live one.
    if (Instance != this) return;
    Instance = nullptr;
    vantu::RoadGenerator::SetCurvatureFactorSource(nullptr);
}

void CoreServices::Reflect(platform::FieldVisitor& v) {
    v("systemService", systemService);
    v("noConnectionWindow", noConnectionWindow);
    v("soundSynthesizer", soundSynthesizer);
}

// Null without a system service, so callers check the result before using it.
vantu::SoundManager* CoreServices::SoundManager() const {
    return systemService ? systemService->SoundManager() : nullptr;
}
// The system service itself is the vibrator, seen through its interface.
vantu::IVibrator* CoreServices::Vibrator() const { return systemService; }
bool CoreServices::AdPlaying() const { return systemService && systemService->AdPlaying(); }

// Ad keys are registered before the prefab is created. Instance is set before Init so that
// callbacks set up there can already find the hub, and the object is then kept across scene loads.
// Returns null when the prefab or its hub component is missing.
CoreServices* CoreServices::InitBeforeSceneLoad() {
    platform::Time::setTargetFrameRate(60);
    AdKeysTumblix::Register();
    platform::GameObject* g = platform::Prefab::Instantiate("Prefabs/CoreServices");
    CoreServices* hub = g ? g->GetComponent<CoreServices>() : nullptr;
    if (!hub) {
        Log::Error("CoreServices: the asset Prefabs/CoreServices has no hub; the game cannot run");
        return nullptr;
    }
    Instance = hub;
    hub->Init();
    if (g->scene()) g->scene()->DontDestroyOnLoad(g);
    return hub;
}

void CoreServices::Init() {
    // The synthesizer stays inactive until EnableSoundSynthesizer is called.
    if (soundSynthesizer) soundSynthesizer->gameObject()->SetActive(false);
    // The order matters: the save data loads with the file writer, and the remote settings are
    // built on the save data. Both are handed raw pointers to objects the hub owns.
    _fileWriter = std::make_unique<vantu::FileWriter>();
    _ownedSaveData = tumblix::SaveData::Load(_fileWriter.get());
    _saveData = _ownedSaveData.get();
    _ownedRemoteConfig = std::make_unique<tumblix::RemoteConfig>(_saveData);
    _remoteConfig = _ownedRemoteConfig.get();
    // The road's frame query samples the curvature by this setting; read at each query, so
    // the drawn value holds once the groups are copied.
    vantu::RoadGenerator::SetCurvatureFactorSource([] {
        // Looks the hub up at each call instead of capturing it, and falls back to the default
        // factor when there is no hub or no settings yet.
        CoreServices* hub = Instance;
        return hub && hub->_remoteConfig ? hub->_remoteConfig->CameraCurvatureFactor()
                                         : RemoteConfig::kDefaultCameraCurvatureFactor;
    });
    // Clearing first keeps a second Init from listing the test twice.
    abTestEntries.clear();
    abTestEntries.emplace_back(vantu::SystemService::AbTestEntry(
        static_cast<int>(AbClearGameTest::SubmergedBall), "SubmergedBall", {"on", "off"}));
    if (systemService) {
        // The callback needs the remote settings, which is why they are built before the service
        // starts.
        systemService->ManualStart(abTestEntries, [this] { OnTestGroupAssign(); });
        systemService->SetEnableVibration(_saveData->vibrationEnabled);
    } else {
        Log::Error("CoreServices: the hub has no system service");
    }
    if (noConnectionWindow) noConnectionWindow->Init(_remoteConfig->DisconnectionTorrelance());
    // The stepper is static and can outlive the hub, so it finds the hub through Instance on each
    // call. The level stops at 0: level 2 with step -5 gives 0. It is saved before the restart
    // callback runs, so the restart can read the new level.
    vantu::DebugMenuBase::levelStepper = [](int step) {
        CoreServices* hub = Instance;
        if (!hub || !hub->_saveData) return;
        hub->_saveData->level = std::max(0, hub->_saveData->level + step);
        hub->_saveData->Save();
        if (hub->levelRestart) hub->levelRestart();
    };
}

// Flushes two separate writers, the hub's own for the save data and the system service's.
void CoreServices::Shutdown() {
    if (_fileWriter) _fileWriter->Flush();
    if (systemService && systemService->fileWriter()) systemService->fileWriter()->Flush();
}

void CoreServices::OnDestroy() { Shutdown(); }

void CoreServices::OnTestGroupAssign() {
    if (_remoteConfig && systemService) _remoteConfig->FixTestGroup(*systemService);
}

// Level timers use unscaled time, so slowing or stopping the game clock does not distort them.
// They keep running during an ad, while the saved play time does not.
void CoreServices::Update() {
    if (noConnectionWindow) noConnectionWindow->ManualUpdate();
    if (_saveData && !AdPlaying()) _saveData->UpdatePlayTime();
    const float d = platform::Time::unscaledDeltaTime();
    levelFrameTimeSum += d;
    levelTrialTime += d;
    levelFrameCount += 1;
}

// Takes the time spent suspended back out of the level timers. A zero suspendStart means no pause
// is pending, so a resume without a pause changes nothing.
void CoreServices::OnApplicationPause(bool paused) {
    if (paused) {
        suspendStart = platform::WallClock::Now();
        return;
    }
    if (suspendStart == 0) return;
    float s = static_cast<float>(platform::WallClock::Now() - suspendStart);
    // A clock set back during the pause gives a negative span, which counts as 0. The upper limit
    // keeps the frame time sum from going below zero: with 30 s summed, a pause of 12 s leaves 18
    // and one of 100 s leaves 0.
    if (s < 0)
        s = 0;
    else if (s > levelFrameTimeSum)
        s = levelFrameTimeSum;
    levelFrameTimeSum -= s;
    levelTrialTime -= s;
    Log::Info("Suspended: " + vantu::InvariantNumber::Format(s));
    // Marks the pause as handled, so a repeated resume does not subtract it again.
    suspendStart = 0;
}

// Runs for normal and endless starts and also for each failure, so the total counts attempts, not
// distinct levels. The new total is saved before its attribution event goes out.
void CoreServices::CountLevelStart() {
    _saveData->totalLevelCount += 1;
    _saveData->Save();
    Log::Info("Total level count : " + std::to_string(_saveData->totalLevelCount));
    SendAttributionTotalCountEvent(_saveData->totalLevelCount);
}

void CoreServices::EnableSoundSynthesizer() {
    if (soundSynthesizer) soundSynthesizer->gameObject()->SetActive(true);
}

// The choice is saved even when no system service is there to apply it.
void CoreServices::SetEnableVibration(bool enable) {
    _saveData->vibrationEnabled = enable;
    _saveData->Save();
    if (systemService) systemService->SetEnableVibration(enable);
}

int CoreServices::PlayTimeMs() const {
    // The play time is kept in seconds; truncation turns 12.3456 into 12345 ms.
    return static_cast<int>(std::trunc(_saveData->playTime * 1000.0));
}

int CoreServices::LevelTimeMs() const {
    return static_cast<int>(std::trunc(levelFrameTimeSum * 1000.0f));
}

int CoreServices::AverageFrameTimeUs() const {
    // No frame yet means no average (and no division by zero).
    if (levelFrameCount <= 0) return 0;
    // Two seconds over 120 frames give 16666.67, rounded to 16667 microseconds.
    const float us = levelFrameTimeSum * 1000000.0f / static_cast<float>(levelFrameCount);
    return static_cast<int>(std::nearbyint(us));
}

void CoreServices::ResetLevelTimers() {
    levelFrameTimeSum = 0;
    levelTrialTime = 0;
    levelFrameCount = 0;
}

// Missing analytics skips only the event; counting, logging and the timer reset still happen. The
// timers are reset here so that the level's figures begin at zero.
void CoreServices::OnLevelStart(int index, const std::string& levelName) {
    const int playTime = PlayTimeMs();
    CountLevelStart();
    if (auto* a = systemService ? systemService->Analytics() : nullptr)
        a->AddEvent(EventType::LevelStart,
                    {Param(Param::Type::Index, L(index)), Param(Param::Type::LevelName, levelName),
                     Param(std::string("play_time"), L(playTime))});
    Log::Info("SendEvent: LevelStart " + std::to_string(index) +
              " playTime=" + std::to_string(playTime));
    ResetLevelTimers();
    if (systemService) systemService->OnLevelStart(false);
}

// Reports the failure and counts another attempt. It leaves the timers running, so the level time
// sent at the end can include failed tries.
void CoreServices::OnLevelFail(int index, const std::string& levelName, int ballNumber,
                               platform::Vec3 position) {
    const int failTime = static_cast<int>(std::trunc(levelTrialTime * 1000.0f));
    const int playTime = PlayTimeMs();
    CountLevelStart();
    // Coordinates are sent as whole thousandths: 1.25 becomes 1250.
    auto round = [](float v) { return static_cast<int64_t>(std::nearbyint(v * 1000.0f)); };
    if (auto* a = systemService ? systemService->Analytics() : nullptr)
        a->AddEvent(std::optional<std::string>("qz_level_failure"),
                    {Param(Param::Type::Index, L(index)), Param(Param::Type::LevelName, levelName),
                     Param(std::string("level_fail_time"), L(failTime)),
                     Param(std::string("ball_number"), L(ballNumber)),
                     Param(std::string("play_time"), L(playTime)),
                     Param(std::string("ball_x"), round(position.x)),
                     Param(std::string("ball_y"), round(position.y)),
                     Param(std::string("ball_z"), round(position.z))});
    Log::Info("SendEvent: LevelFail " + std::to_string(index) + " playTime=" +
              std::to_string(playTime) + " levelFailTime=" + std::to_string(failTime) +
              " ball_number=" + std::to_string(ballNumber));
    if (systemService) systemService->OnLevelFail(false);
}

void CoreServices::OnLevelEnd(int index, const std::string& levelName, int failure) {
    const int levelTime = LevelTimeMs();
    // Progress moves on to the next level and is saved before anything is reported: ending index 4
    // stores 5, and 5 is also the count used for the attribution token.
    _saveData->level = index + 1;
    _saveData->Save();
    const int playTime = PlayTimeMs();
    const int frameTime = AverageFrameTimeUs();
    if (auto* a = systemService ? systemService->Analytics() : nullptr)
        a->AddEvent(EventType::LevelEnd,
                    {Param(Param::Type::Index, L(index)), Param(Param::Type::LevelName, levelName),
                     Param(std::string("level_frame_time"), L(frameTime)),
                     Param(std::string("play_time"), L(playTime)),
                     Param(std::string("level_time"), L(levelTime)),
                     Param(std::string("failure"), L(failure))});
    Log::Info("SendEvent: LevelEnd " + std::to_string(index) + " playTime=" +
              std::to_string(playTime) + " levelFrameTime=" + std::to_string(frameTime) +
              " levelTime=" + std::to_string(levelTime) + " failure=" + std::to_string(failure));
    SendAttributionEndEvent(_saveData->level);
    if (systemService) systemService->OnLevelEnd(false);
}

// Endless mode counts towards the total and resets the same timers as a normal level. Both play
// time parameters carry the same overall value.
void CoreServices::OnInfinityLevelStart() {
    const int playTime = PlayTimeMs();
    CountLevelStart();
    if (auto* a = systemService ? systemService->Analytics() : nullptr)
        a->AddEvent(std::optional<std::string>("level_start_infinity"),
                    {Param(std::string("play_time"), L(playTime)),
                     Param(std::string("play_time_infinity"), L(playTime))});
    Log::Info("SendEvent: LevelStartInfinity  playTimeInfinity=" + std::to_string(playTime));
    ResetLevelTimers();
    if (systemService) systemService->OnLevelStart(false);
}

// Unlike OnLevelEnd, this leaves the saved level alone and sends no attribution event.
void CoreServices::OnInfinityLevelEnd(int logN) {
    const int levelTime = LevelTimeMs();
    const int playTime = PlayTimeMs();
    const int frameTime = AverageFrameTimeUs();
    if (auto* a = systemService ? systemService->Analytics() : nullptr)
        a->AddEvent(std::optional<std::string>("level_end_infinity"),
                    {Param(std::string("level_frame_time_infinity"), L(frameTime)),
                     Param(std::string("ball_log_number"), L(logN)),
                     Param(std::string("play_time"), L(playTime)),
                     Param(std::string("play_time_infinity"), L(playTime)),
                     Param(std::string("level_time_infinity"), L(levelTime))});
    Log::Info("SendEvent: LevelEndInfinity  playTime=" + std::to_string(playTime) +
              " levelFrameTime=" + std::to_string(frameTime) +
              " levelTime=" + std::to_string(levelTime));
    if (systemService) systemService->OnLevelEnd(false);
}

// Only counts that have a token send an event; for the others nothing is logged or tracked.
void CoreServices::SendAttributionEndEvent(int levelCount) {
    if (auto token = AttributionTokens::LevelEnd(levelCount)) {
        Log::Info("LevelEndToken : " + *token);
        platform::AttributionTracker::TrackEvent(*token);
    }
}

void CoreServices::SendAttributionTotalCountEvent(int levelCount) {
    if (auto token = AttributionTokens::LevelTotal(levelCount)) {
        Log::Info("LevelTotalToken : " + *token);
        platform::AttributionTracker::TrackEvent(*token);
    }
}

// Music and synthesizer are stopped before the ad sequence is handed over, so they do not play
// under it. The ad type is taken by value because a coroutine may resume after the caller's string
// is gone. Without a system service it ends after the silencing.
platform::CoSequence CoreServices::CoShowInterstitial(std::string adType) {
    if (vantu::SoundManager* sm = SoundManager()) sm->StopBgm(0.5f);
    if (soundSynthesizer) soundSynthesizer->StopAll();
    if (systemService) co_yield systemService->CoShowInterstitial(adType);
}

// Keeps yielding for as long as the window is visible, so a caller waiting on this sequence
// continues only once it has closed. If TryShow opens nothing, it finishes without yielding.
platform::CoSequence CoreServices::CoTryShowNoConnectionWindow() {
    if (!noConnectionWindow) co_return;
    noConnectionWindow->TryShow();
    while (noConnectionWindow->visible()) co_yield nullptr;
}

}  // namespace tumblix
