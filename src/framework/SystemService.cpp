/*
 * Ties the framework's services together for the game: saved record, test groups, analytics, ads,
 * play time, resolution, vibration and menus. Most methods forward to a helper object, passing it
 * the record or the ad service it works on. ManualStart must run first; it loads the record,
 * applies the resolution, draws test groups if needed and starts CoStart, which brings up ads and
 * then analytics. Update afterwards adds play time each frame. The ad service is optional, and its
 * calls are skipped when it is null.
 */
#include "framework/SystemService.h"

#include <cstdio>
#include <exception>

#include "audio/SoundManager.h"
#include "framework/AdService.h"
#include "framework/ConsentDialog.h"
#include "framework/HiddenCommand.h"
#include "framework/Vibrator.h"
#include "framework/InvariantNumber.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/sequence/Sequences.h"

namespace vantu {
namespace {
using platform::Log;

std::string Fixed(double v, int decimals) { return InvariantNumber::Fixed(v, decimals); }
}  // namespace

SystemService::SystemService() = default;

SystemService::SystemService(const SystemService& o)
    : platform::ComponentT<SystemService>(o),
      reviewRequestTimeInSeconds(o.reviewRequestTimeInSeconds),
      resolutionSettings(o.resolutionSettings),
      hiddenCommand(o.hiddenCommand),
      soundManager(o.soundManager),
      uiParent(o.uiParent),
      debugMenuTemplate(o.debugMenuTemplate),
      adService(o.adService) {
    // Only the choice of store is carried over, not the loaded record; a null pointer here still
    // means the shared store.
    _records.SetStore(o._records.store());
}

SystemService::~SystemService() = default;

void SystemService::OnDestroy() {
    // The error reports send through _analytics, so they stop before the last flush.
    _errorReports.Stop();
    _analytics.Flush();
}

void SystemService::Reflect(platform::FieldVisitor& v) {
    // The resolution settings are listed flat, under their own names, next to the component's
    // other fields.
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

// Start-up.

void SystemService::ManualStart(const std::vector<std::optional<AbTestEntry>>& abTestEntries,
                                const std::function<void()>& onTestGroupAssign) {
    _resolution.MeasureScreen();
    // The callback holds this, so it may only fire while this component exists.
    if (hiddenCommand) hiddenCommand->onMatch = [this] { ShowDebugMenu(); };
    // Comes before the test draw and its callback, because events sent before Create are dropped.
    _analytics.Create();

    const bool firstAccess = LoadSaveData();
    // Load always leaves a record, read or new, so this dereference holds even on a first start.
    SaveData& record = *saveData();
    try {
        const float dpi = UpdateResolution(record.urpDpi, record.msaa);
        // The renderer may settle on another dpi than the stored one. If 250 is asked for and 200
        // comes back, 200 is saved and used at the next start.
        if (dpi != record.urpDpi) {
            record.urpDpi = dpi;
            Save();
        }
    } catch (const std::exception& e) {
        // UpdateResolution throws when no render preset is configured; catching it here lets the
        // test draw, error reports and ads still start.
        Log::Exception(e, "SystemService.ManualStart");
    }
    // The stored flag decides, not firstAccess, so a record that was loaded with the flag still
    // false gets its draw too.
    if (!record.testGroupAssigned) {
        InitializeAbTests(abTestEntries);
        if (onTestGroupAssign) onTestGroupAssign();
    }
    _errorReports.Start(&_analytics);
    // Started last because CoStart reads the test groups that were settled above.
    platform::Sequences::Start(CoStart(firstAccess));
}

platform::CoSequence SystemService::CoStart(bool firstAccess) {
    // Ads come first: IsInChina is asked only after their start sequence has been yielded. Without
    // an ad service the sequence goes straight on and the region flag is false.
    if (adService) co_yield adService->CoStart(this, _analytics.wrapper());
    if (firstAccess) AdPacing::UpdateConversionValue(adService, _records);
    _analytics.Initialize(saveData(), adService && adService->IsInChina());
}

void SystemService::Update() {
    // Frames during an ad do not count as play time, nor do frames before the record is loaded.
    if (SaveData* record = saveData(); record && !AdPlaying()) PlayTimer::AddFrame(*record);
    if (adService) adService->ManualUpdate();
    if (!debugMenuKey.empty() && platform::Input::GetKeyDown(debugMenuKey)) ShowDebugMenu();
}

void SystemService::OnApplicationPause(bool paused) { _playTimer.OnApplicationPause(paused); }

// The record.

bool SystemService::LoadSaveData() { return _records.Load(resolutionSettings.defaultUrpDpi); }

void SystemService::Save() { _records.Save(); }

double SystemService::TotalPlayTime() const {
    const SaveData* record = saveData();
    return record ? record->totalPlayTime : 0.0;
}

// Test groups.

void SystemService::InitializeAbTests(const std::vector<std::optional<AbTestEntry>>& entries) {
    // The draw writes into the record, so one is loaded if this is called ahead of ManualStart.
    if (!saveData()) LoadSaveData();
    _testGroups.DrawAll(*saveData(), entries, testGroupSeed, forcedTestGroups);
    Save();
}

// Draws a single test into the record in memory. Unlike InitializeAbTests it neither passes the
// forced groups nor saves, so the result reaches the store with the next Save.
void SystemService::InitializeAbTest(const AbTestEntry& entry) {
    // Checked before loading, so a rejected entry leaves the record untouched.
    if (!TestGroups::CanDraw(entry)) return;
    if (!saveData()) LoadSaveData();
    _testGroups.Draw(*saveData(), entry, testGroupSeed);
}

std::optional<std::string> SystemService::GetTestGroupRawValue(int index) const {
    return TestGroups::RawValue(saveData(), index);
}

std::optional<std::string> SystemService::GetTestGroupStringValue(
    int index, const std::string& prefix, const std::optional<std::string>& defaultValue) const {
    return TestGroups::StringValue(saveData(), index, prefix, defaultValue);
}

bool SystemService::GetTestGroupBoolValue(int index, const std::string& prefix,
                                          bool defaultValue) const {
    return TestGroups::BoolValue(saveData(), index, prefix, defaultValue);
}

int SystemService::GetTestGroupIntValue(int index, const std::string& prefix,
                                        int defaultValue) const {
    return TestGroups::IntValue(saveData(), index, prefix, defaultValue);
}

float SystemService::GetTestGroupFloatValue(int index, const std::string& prefix,
                                            float defaultValue) const {
    return TestGroups::FloatValue(saveData(), index, prefix, defaultValue);
}

// The entry overloads use only the entry's index and prefix, not its list of values. With no entry
// they return the default without looking at the record.
std::optional<std::string> SystemService::GetTestGroupStringValue(
    const std::optional<AbTestEntry>& entry, const std::optional<std::string>& defaultValue) const {
    return entry ? GetTestGroupStringValue(entry->index, entry->prefix, defaultValue)
                 : defaultValue;
}

bool SystemService::GetTestGroupBoolValue(const std::optional<AbTestEntry>& entry,
                                          bool defaultValue) const {
    return entry ? GetTestGroupBoolValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

int SystemService::GetTestGroupIntValue(const std::optional<AbTestEntry>& entry,
                                        int defaultValue) const {
    return entry ? GetTestGroupIntValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

float SystemService::GetTestGroupFloatValue(const std::optional<AbTestEntry>& entry,
                                            float defaultValue) const {
    return entry ? GetTestGroupFloatValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

// Levels and the resolution.

void SystemService::OnLevelStart(bool sendAnalyticsEvent) {
    // Sets the starting point that MeasureLevel reads, so it has to run before OnLevelEnd or
    // OnLevelFail.
    _playTimer.StartLevel();
    if (sendAnalyticsEvent) _analytics.LevelStart(TotalPlayTime());
}

void SystemService::OnLevelEnd(bool sendAnalyticsEvent) {
    MeasureLevel("LevelEnd: t=", sendAnalyticsEvent, false);
}

// Measured just like a finished level; the flag only changes which analytics event is sent.
void SystemService::OnLevelFail(bool sendAnalyticsEvent) {
    MeasureLevel("LevelFail: t=", sendAnalyticsEvent, true);
}

void SystemService::MeasureLevel(const char* prefix, bool sendAnalyticsEvent, bool failed) {
    const PlayTimer::Level level = _playTimer.MeasureLevel();
    // For 30 seconds and an avgFrameMs of 16.5 the log reads "t=30.000 avgFrameTime=16.50". The
    // analytics event carries its own average in seconds instead.
    Log::Info(prefix + Fixed(level.seconds, 3) + " avgFrameTime=" + Fixed(level.avgFrameMs, 2));
    if (sendAnalyticsEvent) _analytics.LevelMeasured(level, TotalPlayTime(), failed);
    // A level ended in the frame it started has no frame time to judge by.
    if (level.frames <= 0) return;
    // A failure to change the resolution is logged here and does not reach the game code that
    // ended the level.
    try {
        TryChangeResolution(level.avgFrameMs);
    } catch (const std::exception& e) {
        Log::Exception(e, "SystemService.TryChangeResolution");
    }
}

// avgFrameTime is in milliseconds, as MeasureLevel passes it. The record is saved only when
// TryChange reports a change.
void SystemService::TryChangeResolution(float avgFrameTime) {
    SaveData* record = saveData();
    if (record && _resolution.TryChange(resolutionSettings, *record, avgFrameTime)) Save();
}

// Exceptions pass through to the caller; ManualStart catches them itself.
float SystemService::UpdateResolution(float dpi, int msaa) {
    return _resolution.Update(resolutionSettings, dpi, msaa);
}

int SystemService::ScreenWidth() const { return _resolution.ScreenWidth(); }
int SystemService::ScreenHeight() const { return _resolution.ScreenHeight(); }

// Analytics, ads and dialogs.

void SystemService::SendAnalyticsEvent(const std::optional<std::string>& eventName) {
    _analytics.Send(eventName);
}

void SystemService::SendAnalyticsEvent(const std::optional<std::string>& eventName,
                                       const std::string& arg) {
    _analytics.Send(eventName, arg);
}

void SystemService::OnLogReceived(const std::string& logString, const std::string& stackTrace,
                                  platform::LogType type) {
    _errorReports.OnLogReceived(logString, stackTrace, type);
}

platform::CoSequence SystemService::CoShowInterstitial(std::string adType) {
    // The sequence works on this component's record store and analytics by address, so the
    // component must outlive it.
    return AdPacing::CoShowInterstitial(adService, &_records, &_analytics,
                                        reviewRequestTimeInSeconds, std::move(adType));
}

platform::CoSequence SystemService::CoShowRewarded() {
    // Without an ad service the sequence ends at once, with nothing yielded.
    if (adService) co_yield adService->CoShowRewarded();
}

platform::CoSequence SystemService::CoShowGdprDialog() {
    return ConsentDialog::CoShow(uiParent, &_analytics);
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
// Update relies on this to pause play time; with no ad service it is false, so time keeps
// counting.
bool SystemService::AdPlaying() const { return adService && adService->Playing(); }
bool SystemService::LastAdShown() const { return adService && adService->LastAdShown(); }
bool SystemService::LastRewardedReceived() const {
    return adService && adService->LastRewardedReceived();
}
bool SystemService::InterstitialReady() const {
    // The timer must be strictly above the marker; a value equal to it counts as not ready.
    return adService && adService->interstitialLoadTimer() > AdService::kMarker;
}
bool SystemService::RewardedReady() const {
    return adService && adService->rewardedLoadTimer() > AdService::kMarker;
}

void SystemService::OnInterstitialAdEnd() { AdPacing::CountInterstitial(adService, _records); }
void SystemService::OnRewardedAdEnd() { AdPacing::CountRewarded(adService, _records); }

// Vibration.

bool SystemService::HasVibrator() const { return vantu::Vibrator::Instance().Enabled; }

bool SystemService::VibrationEnabled() const {
    const SaveData* record = saveData();
    // False until the record is loaded, so vibration requests before that do nothing.
    return record && record->vibrationEnabled;
}

void SystemService::SetEnableVibration(bool enabled) {
    // Loading first gives the setting a record to live in. On a fresh install, a call before
    // ManualStart also stores that record, so ManualStart then gets firstAccess false; the test
    // draw still runs, as it goes by its own flag.
    if (!saveData()) LoadSaveData();
    saveData()->vibrationEnabled = enabled;
    Save();
}

void SystemService::VibrateWeak() {
    // Only the player's setting is checked here, not HasVibrator.
    if (VibrationEnabled()) vantu::Vibrator::Instance().VibrateWeak();
}

void SystemService::VibrateStrong() {
    if (VibrationEnabled()) vantu::Vibrator::Instance().VibrateStrong();
}

// Menus.

void SystemService::ShowDebugMenu() { _menus.ShowDebugMenu(debugMenuTemplate, uiParent, this); }

void SystemService::SetEnableFpsView(bool enabled) {
    // uiParent matters only when the view is first made; changing it later does not move an
    // existing view.
    _menus.SetEnableFpsView(enabled, uiParent, this);
}

}  // namespace vantu
