// The running side of the system service: start-up, play time, level measurement and the
// resolution adaptation, ads and the review request, error reports, vibration, menus.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundManager.h"
#include "framework/AdService.h"
#include "framework/AnalyticsWrapper.h"
#include "framework/DebugMenuBase.h"
#include "framework/FileWriter.h"
#include "framework/FpsView.h"
#include "framework/GdprDialog.h"
#include "framework/HiddenCommand.h"
#include "framework/InvariantNumber.h"
#include "framework/StoreReview.h"
#include "framework/SystemService.h"
#include "framework/Vibrator.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Prefab.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"
#include "platform/sequence/Sequences.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/WallClock.h"

namespace vantu {
namespace {
using platform::Log;
using Param = AnalyticsWrapper::Param;

// Formats with the C locale's decimal point and cuts the text at 63 characters, which is enough
// for the log lines that use it.
std::string Fixed(double v, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}
std::string Num(float v) { return InvariantNumber::Format(v); }
}  // namespace

// Copies the configured fields and the store but no running state, so a copy has no record,
// analytics or log subscription until ManualStart runs on it. The subscription handle must stay
// out of the list, or two objects would both unsubscribe the same one.
SystemService::SystemService(const SystemService& o)
    : platform::ComponentT<SystemService>(o),
      reviewRequestTimeInSeconds(o.reviewRequestTimeInSeconds),
      resolutionSettings(o.resolutionSettings),
      hiddenCommand(o.hiddenCommand),
      soundManager(o.soundManager),
      uiParent(o.uiParent),
      debugMenuTemplate(o.debugMenuTemplate),
      adService(o.adService),
      _store(o._store) {}

SystemService::SystemService() = default;

// The log callback captures this, so the subscription must not outlive the object. This covers an
// object deleted without a call to OnDestroy.
SystemService::~SystemService() {
    if (_logSubscription) Log::Unsubscribe(_logSubscription);
}

void SystemService::OnDestroy() {
    if (_logSubscription) Log::Unsubscribe(_logSubscription);
    // Clearing the handle keeps the destructor from unsubscribing a second time.
    _logSubscription = 0;
    if (_fileWriter) _fileWriter->Flush();
}

// The names are the keys the visitor sees. The members of resolutionSettings appear flat, without
// the struct's name, and running state is left out.
void SystemService::Reflect(platform::FieldVisitor& v) {
    v("reviewRequestTimeInSeconds", reviewRequestTimeInSeconds);
    v("urpAssets", resolutionSettings.urpAssets);
    v("defaultUrpDpi", resolutionSettings.defaultUrpDpi);
    v("minVmin", resolutionSettings.minVmin);
    v("hiddenCommand", hiddenCommand);
    v("soundManager", soundManager);
    v("uiParent", uiParent);
    v("debugMenuTemplate", debugMenuTemplate);
    v("adService", adService);
}

// The order of the steps counts: the loaded record supplies the saved dpi and msaa, and the test
// groups must be in the record before CoStart sends them as user properties, so the sequence
// starts last.
void SystemService::ManualStart(const std::vector<std::optional<AbTestEntry>>& abTestEntries,
                                const std::function<void()>& onTestGroupAssign) {
    // UpdateResolution works out each scale from these display values, so repeated changes never
    // build on an already scaled size.
    _physicalWidth = platform::Screen::width();
    _physicalHeight = platform::Screen::height();
    _physicalDpi = platform::Screen::dpi();
    if (hiddenCommand) hiddenCommand->onMatch = [this] { ShowDebugMenu(); };
    // The writer is made first because the analytics wrapper takes a raw pointer to it. It must
    // stay alive for as long as the wrapper uses it.
    _fileWriter = std::make_unique<FileWriter>();
    _analytics = std::make_unique<AnalyticsWrapper>(_fileWriter.get());

    const bool firstAccess = LoadSaveData();
    try {
        const float dpi = UpdateResolution(_saveData->urpDpi, _saveData->msaa);
        // The returned dpi is the one in effect. It differs from the saved one when the scale was
        // capped at 1 or lifted to the minVmin floor, and storing it lets the next adaptation
        // start from the real value.
        if (dpi != _saveData->urpDpi) {
            _saveData->urpDpi = dpi;
            Save();
        }
    } catch (const std::exception& e) {
        // UpdateResolution throws before it touches the renderer when none of the named presets
        // exist, so start-up goes on with the presets as they were.
        Log::Exception(e, "SystemService.ManualStart");
    }
    if (!_saveData->testGroupAssigned) {
        InitializeAbTests(abTestEntries);
        if (onTestGroupAssign) onTestGroupAssign();
    }
    // Zero means not subscribed. Without the check a second ManualStart would add another callback
    // and report each exception twice.
    if (!_logSubscription)
        _logSubscription =
            Log::Subscribe([this](const std::string& m, const std::string& t,
                                  platform::LogType type) { OnLogReceived(m, t, type); });
    platform::Sequences::Start(CoStart(firstAccess));
}

platform::CoSequence SystemService::CoStart(bool firstAccess) {
    // The ad service starts first because InitializeAnalytics, the last step, needs its IsInChina
    // answer.
    if (adService) co_yield adService->CoStart(this, _analytics.get());
    if (firstAccess && adService && _saveData)
        adService->TryUpdateConversionValue(_saveData->interstitialCount, _saveData->rewardedCount,
                                            _saveData->firstOpenTime);
    InitializeAnalytics(adService && adService->IsInChina());
}

void SystemService::InitializeAnalytics(bool isInChina) {
    _analytics->Initialize(false, isInChina);
    std::vector<std::pair<std::string, std::string>> pairs;
    if (_saveData && _saveData->testGroupValues) {
        const auto& values = *_saveData->testGroupValues;
        // The slot number becomes part of the property name, so slots {"", "speed_on"} are sent as
        // test_group_0 = "" and test_group_1 = "speed_on". Moving a test to another slot changes
        // the property it reports under.
        for (size_t slot = 0; slot < values.size(); ++slot)
            pairs.emplace_back("test_group_" + std::to_string(slot), values[slot]);
    }
    _analytics->SetUserProperty(std::move(pairs));
}

void SystemService::Update() {
    if (_saveData && !AdPlaying()) {
        // A frame adds at most a third of a second, so a stall of 5 s counts as 0.333 s of play.
        // Time while an ad plays is not counted at all.
        const double step = std::min(platform::Time::unscaledDeltaTime(), 0.3333333f);
        _saveData->totalPlayTime += step;
    }
    if (adService) adService->ManualUpdate();
    if (!debugMenuKey.empty() && platform::Input::GetKeyDown(debugMenuKey)) ShowDebugMenu();
}

void SystemService::OnApplicationPause(bool paused) {
    // The _inSuspend flag makes repeated pause or resume calls harmless: only a real change of
    // state is acted on.
    if (paused && !_inSuspend) {
        _inSuspend = true;
        _suspendStartTime = platform::WallClock::Now();
    } else if (!paused && _inSuspend) {
        _inSuspend = false;
        // Moving the level start forward by the length of the pause takes the pause out of the
        // level time. A level started at 100 and paused from 130 to 190 gets a start of 160, so
        // ending at 200 measures 40 s.
        _levelStartTime += platform::WallClock::Now() - _suspendStartTime;
    }
}

void SystemService::OnLevelStart(bool sendAnalyticsEvent) {
    // Time and frame count are taken together because MeasureLevel divides one difference by the
    // other.
    _levelStartTime = platform::WallClock::Now();
    _levelStartFrame = platform::Time::frameCount();
    if (sendAnalyticsEvent && _analytics)
        _analytics->AddEvent(AnalyticsWrapper::EventType::LevelStart,
                             {Param(std::string("total_play_time"), TotalPlayTime())});
}

void SystemService::OnLevelEnd(bool sendAnalyticsEvent) {
    MeasureLevel("LevelEnd: t=", sendAnalyticsEvent, false);
}
void SystemService::OnLevelFail(bool sendAnalyticsEvent) {
    MeasureLevel("LevelFail: t=", sendAnalyticsEvent, true);
}

// Shared end of OnLevelEnd and OnLevelFail. It derives the average frame time since OnLevelStart,
// reports it, and lets that average drive the resolution. A level of 90 s over 5400 frames gives
// 16.67 ms.
void SystemService::MeasureLevel(const char* prefix, bool sendAnalyticsEvent, bool failed) {
    const float t = static_cast<float>(platform::WallClock::Now() - _levelStartTime);
    const int n = platform::Time::frameCount() - _levelStartFrame;
    const float avgMs = n > 0 ? t * 1000.0f / static_cast<float>(n) : 0.0f;
    Log::Info(prefix + Fixed(t, 3) + " avgFrameTime=" + Fixed(avgMs, 2));
    if (sendAnalyticsEvent && _analytics) {
        // Analytics gets the average frame time in seconds, while the log line and
        // TryChangeResolution use milliseconds.
        std::vector<Param> params{
            Param(std::string("level_time"), static_cast<double>(t)),
            Param(std::string("avg_frame_time"),
                  n > 0 ? static_cast<double>(t / static_cast<float>(n)) : 0.0),
            Param(std::string("total_play_time"), TotalPlayTime())};
        if (failed)
            _analytics->AddEvent(std::optional<std::string>("qz_level_fail"), std::move(params));
        else
            _analytics->AddEvent(AnalyticsWrapper::EventType::LevelEnd, std::move(params));
    }
    // A level ended in the frame it started has no frame time to judge by.
    if (n <= 0) return;
    // The preset lookup can throw, and a failed adaptation must not break the caller's
    // end-of-level flow.
    try {
        TryChangeResolution(avgMs);
    } catch (const std::exception& e) {
        Log::Exception(e, "SystemService.TryChangeResolution");
    }
}

// Takes at most one step per level. Above 55 fps the dpi grows by 10%, and once it is at the
// display's dpi the msaa doubles, up to 4. Otherwise msaa is halved first, and only with msaa
// already down does a rate under 24 fps cut the dpi by 10%. At 30 ms (33 fps) msaa 4 becomes 2,
// while msaa 1 changes nothing; at 50 ms (20 fps) with msaa 1, dpi 300 becomes 270.
void SystemService::TryChangeResolution(float avgFrameTime) {
    if (!_saveData) return;
    const float fps = 1000.0f / avgFrameTime;
    const float oldDpi = _saveData->urpDpi;
    const int oldMsaa = _saveData->msaa;
    float dpi = oldDpi;
    int msaa = oldMsaa;
    if (fps > 55) {
        if (oldDpi >= platform::Screen::dpi()) {
            if (msaa == 1 || msaa == 2) msaa *= 2;
        } else {
            // This may overshoot the display, but UpdateResolution caps it: on a 400 dpi display
            // 380 becomes 418, the scale is capped at 1 and 400 is stored. The next fast level
            // then finds full dpi and raises msaa instead.
            dpi = oldDpi * 1.1f;
        }
    } else if (msaa == 4 || msaa == 2) {
        msaa /= 2;
    } else if (fps < 24) {
        dpi = oldDpi * 0.9f;
    }
    Log::Info("TryChangeReso: " + Fixed(fps, 2) + " dpi: " + Num(oldDpi) + " -> " + Num(dpi) +
              " msaa: " + std::to_string(oldMsaa) + " -> " + std::to_string(msaa));
    if (dpi != oldDpi || msaa != oldMsaa) {
        // If UpdateResolution throws, neither field has been changed yet, so the record keeps its
        // old pair of values.
        _saveData->urpDpi = UpdateResolution(dpi, msaa);
        _saveData->msaa = msaa;
        Save();
    }
}

// Turns a wanted dpi into a render scale, picks the renderer preset whose shadow map fits the
// scaled size, and returns the dpi that results after the limits.
float SystemService::UpdateResolution(float dpi, int msaa) {
    const float w = static_cast<float>(_physicalWidth), h = static_cast<float>(_physicalHeight);
    // A display dpi of 0 or less cannot be divided by, so the scale stays at 1.
    float scale = _physicalDpi > 0 ? dpi / _physicalDpi : 1.0f;
    float sw = scale * w, sh = scale * h;
    const float minVmin = static_cast<float>(resolutionSettings.minVmin);
    // The floor applies when the width is the shorter side. With 1080x2400 at 400 dpi, a wanted
    // 200 dpi gives a width of 540; a minVmin of 720 lifts the scale to 0.667 and the height to
    // 1600, and the method returns about 267.
    if (sw < sh && sw < minVmin) {
        scale = minVmin / w;
        sw = minVmin;
        sh = scale * h;
    }
    _renderScale = std::min(scale, 1.0f);
    const float L = std::max(sw, sh);

    // The named presets that exist, with their index among the renderer's presets.
    std::vector<platform::RenderPreset> all = platform::QualitySettings::presets();
    std::vector<int> found;
    for (const std::string& name : resolutionSettings.urpAssets) {
        int index = -1;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].name == name) index = static_cast<int>(i);
        if (index < 0)
            Log::Error("SystemService: no render preset named " + name);
        else
            found.push_back(index);
    }
    // The callers catch this as std::exception; nothing has been passed to the renderer at this
    // point.
    if (found.empty()) throw std::runtime_error("解像度がありえない: " + Num(L));
    int chosen = -1, listIndex = -1;
    // Takes the smallest shadow map strictly larger than the longer side. With sizes 1024, 2048
    // and 4096, a side of 1600 picks 2048, while a side of exactly 2048 picks 4096.
    for (size_t k = 0; k < found.size(); ++k) {
        const int size = all[found[k]].shadowMapSize;
        if (static_cast<float>(size) > L && (chosen < 0 || size < all[chosen].shadowMapSize)) {
            chosen = found[k];
            listIndex = static_cast<int>(k);
        }
    }
    // Kept before the fallback, so the log shows index -1 when no shadow map was large enough and
    // the largest one is used instead. Otherwise it is the position among the found presets, not
    // the renderer's own index.
    const int reported = listIndex;
    if (chosen < 0)
        for (int i : found)
            if (chosen < 0 || all[i].shadowMapSize > all[chosen].shadowMapSize) chosen = i;
    Log::Info("SetReso: physicalDpi=" + Num(_physicalDpi) + " settingDpi=" + Num(dpi) + " " +
              std::to_string(_physicalWidth) + "x" + std::to_string(_physicalHeight) + " scale=" +
              Num(_renderScale) + " shadow=" + std::to_string(all[chosen].shadowMapSize) +
              " msaa=" + std::to_string(msaa) + " index=" + std::to_string(reported));
    // Comes after the log line, so the log shows the requested msaa even when it is replaced by 1
    // here.
    if (msaa != 1 && msaa != 2 && msaa != 4) msaa = 1;
    all[chosen].msaaSamples = msaa;
    // The window keeps its size here; the renderer draws at the scaled resolution instead.
    all[chosen].renderScale = _renderScale;
    // The edits above were made on a local list of presets, so they take effect only when it is
    // handed back.
    platform::QualitySettings::SetPresets(all, chosen);
    return _physicalDpi * _renderScale;
}

// Rounds up, so a scale of 0.5 on 1081 pixels gives 541 and a partly covered pixel still counts.
int SystemService::ScreenWidth() const {
    return static_cast<int>(std::ceil(_renderScale * static_cast<float>(_physicalWidth)));
}
int SystemService::ScreenHeight() const {
    return static_cast<int>(std::ceil(_renderScale * static_cast<float>(_physicalHeight)));
}

void SystemService::SendAnalyticsEvent(const std::optional<std::string>& eventName) {
    if (!eventName || eventName->empty() || !_analytics) return;
    _analytics->AddEvent(eventName, {});
    Log::Info("SendAnalyticsEvent: " + *eventName);
}

void SystemService::SendAnalyticsEvent(const std::optional<std::string>& eventName,
                                       const std::string& arg) {
    if (!eventName || eventName->empty() || !_analytics) return;
    // The parameter is named after the event, so the event "shop" carries "shop_arg".
    _analytics->AddEvent(eventName, {Param(*eventName + "_arg", std::optional<std::string>(arg))});
    Log::Info("SendAnalyticsEvent: " + *eventName + "  arg: " + arg);
}

// Once the play time reaches the limit, one call asks for a store review in place of the ad; later
// calls show ads again. The ad type is taken by value because the sequence runs on after the
// caller's argument may be gone.
platform::CoSequence SystemService::CoShowInterstitial(std::string adType) {
    if (_saveData && !_saveData->reviewRequested && TotalPlayTime() >= reviewRequestTimeInSeconds) {
        Log::Info("StoreReview: " + InvariantNumber::Format(static_cast<float>(TotalPlayTime())) +
                  " >= " + Num(reviewRequestTimeInSeconds));
        co_yield StoreReview::CoRequestReview();
        if (_analytics) _analytics->AddEvent(std::optional<std::string>("qz_store_review"), {});
        // Marked and saved only after the review sequence, so a run that ends during it asks again
        // next time.
        _saveData->reviewRequested = true;
        Save();
        co_return;
    }
    SendAnalyticsEvent(std::string("qz_before_show_interstitial"));
    if (adService) co_yield adService->CoShowInterstitial(adType);
}

platform::CoSequence SystemService::CoShowRewarded() {
    if (adService) co_yield adService->CoShowRewarded();
}

platform::CoSequence SystemService::CoShowGdprDialog() {
    platform::GameObject* dialogObject =
        platform::Assets::Exists("Vantu/Prefabs/GdprDialog")
            ? platform::Prefab::Instantiate("Vantu/Prefabs/GdprDialog", uiParent)
            : nullptr;
    GdprDialog* dialog =
        dialogObject ? dialogObject->GetComponentInChildren<GdprDialog>(true) : nullptr;
    // Without a dialog the sequence ends here and the consent setting is left untouched.
    if (!dialog) co_return;
    dialog->ShowBlackScreen();
    co_yield dialog->CoShow();
    // The dialog is a component inside this object, so neither pointer may be used after this.
    if (auto* scene = dialogObject->scene()) scene->Destroy(dialogObject);
    platform::AdNetwork::Get().SetHasUserConsent(true);
    if (_analytics) _analytics->AddEvent(std::optional<std::string>("qz_gdpr_accept"), {});
    Log::Info(std::string("Accept Gdpr: ") +
              (platform::AdNetwork::Get().HasUserConsent() ? "True" : "False"));
}

void SystemService::LoadRewarded() {
    if (adService) adService->LoadRewarded();
}
void SystemService::HideBanner() {
    if (adService) adService->HideBanner();
}
void SystemService::ShowMediationDebugger() {
    if (adService) adService->ShowMediationDebugger();
}
// These queries answer false without an ad service, so Update goes on counting play time in a
// build that has none.
bool SystemService::AdPlaying() const { return adService && adService->Playing(); }
bool SystemService::LastAdShown() const { return adService && adService->LastAdShown(); }
bool SystemService::LastRewardedReceived() const {
    return adService && adService->LastRewardedReceived();
}
bool SystemService::InterstitialReady() const {
    return adService && adService->interstitialLoadTimer() > AdService::kMarker;
}
bool SystemService::RewardedReady() const {
    return adService && adService->rewardedLoadTimer() > AdService::kMarker;
}

void SystemService::OnInterstitialAdEnd() {
    if (!_saveData) return;
    // The new count is saved before the ad service hears of it, so the total is already stored
    // whatever that call does.
    ++_saveData->interstitialCount;
    Save();
    if (adService)
        adService->TryUpdateConversionValue(_saveData->interstitialCount, _saveData->rewardedCount,
                                            _saveData->firstOpenTime);
}

void SystemService::OnRewardedAdEnd() {
    if (!_saveData) return;
    ++_saveData->rewardedCount;
    Save();
    if (adService)
        adService->TryUpdateConversionValue(_saveData->interstitialCount, _saveData->rewardedCount,
                                            _saveData->firstOpenTime);
}

// Passes only exception entries on to analytics. The _inException flag stops recursion when
// reporting logs an exception itself, and the catch-all keeps a failure here out of the code that
// was logging and makes sure the flag is cleared.
void SystemService::OnLogReceived(const std::string& logString, const std::string& stackTrace,
                                  platform::LogType type) {
    if (type != platform::LogType::Exception || _inException) return;
    _inException = true;
    try {
        OnException(logString, stackTrace);
    } catch (...) {
    }
    _inException = false;
}

void SystemService::OnException(const std::string& logString, const std::string& stackTrace) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < stackTrace.size()) {
        while (at < stackTrace.size() && stackTrace[at] == '\n') ++at;
        if (at >= stackTrace.size()) break;
        if (pieces.size() == 7) {
            pieces.push_back(stackTrace.substr(at));
            break;
        }
        const size_t end = stackTrace.find('\n', at);
        pieces.push_back(
            stackTrace.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? stackTrace.size() : end + 1;
    }
    std::vector<Param> params{Param(std::string("message"), std::optional<std::string>(logString))};
    std::string text = "SystemService: exception sent to analytics: " + logString + "\n";
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string name = "trace" + std::to_string(i + 1);
        params.emplace_back(name, std::optional<std::string>(pieces[i]));
        text += "\t" + name + ": " + pieces[i] + "\n";
    }
    // Logged as an error, not an exception, so OnLogReceived ignores this entry.
    Log::Error(text);
    if (_analytics)
        _analytics->AddEvent(std::optional<std::string>("qz_exception"), std::move(params));
}

bool SystemService::HasVibrator() const { return vantu::Vibrator::Instance().Enabled; }

bool SystemService::VibrationEnabled() const { return _saveData && _saveData->vibrationEnabled; }

void SystemService::SetEnableVibration(bool enabled) { SetEnableVibration_(enabled); }

void SystemService::SetEnableVibration_(bool enabled) {
    // Lets the setting be changed before ManualStart has loaded the record.
    if (!_saveData) LoadSaveData();
    _saveData->vibrationEnabled = enabled;
    Save();
}

void SystemService::VibrateWeak() {
    if (VibrationEnabled()) vantu::Vibrator::Instance().VibrateWeak();
}

void SystemService::VibrateStrong() {
    if (VibrationEnabled()) vantu::Vibrator::Instance().VibrateStrong();
}

// Reached from the hidden command and from the debug key in Update. The menu is built on first use
// and then kept, so its ManualStart runs once while Show runs on each call.
void SystemService::ShowDebugMenu() {
    if (!_debugMenu) {
        platform::GameObject* g = platform::Prefab::Instantiate(debugMenuTemplate, uiParent);
        _debugMenu = g ? g->GetComponentInChildren<DebugMenuBase>(true) : nullptr;
        if (!_debugMenu) {
            Log::Error("SystemService: the debug menu asset has no menu: " + debugMenuTemplate);
            return;
        }
        _debugMenu->ManualStart(this);
    }
    _debugMenu->Show();
}

// The view is created the first time it is enabled. Disabling only hides it, and does nothing if
// it was never created.
void SystemService::SetEnableFpsView(bool enabled) {
    if (enabled) {
        if (!_fpsView) {
            platform::GameObject* g =
                platform::Prefab::Instantiate("Vantu/Prefabs/FpsView", uiParent);
            _fpsView = g ? g->GetComponentInChildren<FpsView>(true) : nullptr;
            if (!_fpsView) {
                Log::Error("SystemService: the asset Vantu/Prefabs/FpsView has no frame-rate view");
                return;
            }
        }
        _fpsView->Show(this);
    } else if (_fpsView) {
        _fpsView->Hide();
    }
}

}  // namespace vantu
