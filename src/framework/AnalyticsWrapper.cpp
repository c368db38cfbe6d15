/*
 * Queues analytics events until they can be sent, and reads remote settings from a cached JSON
 * file. AddEvent puts an event in the queue and TrySendAnalytics empties it in order, but only
 * once analytics is ready and SetUserProperty has been called, whichever comes last. Ready is set
 * by the dependency check that Initialize starts, or by StartAnalytics. Separately, the
 * constructor loads the cache file into _config, from which the GetConfig methods answer by
 * parsing the stored text; SaveCache writes the same map back.
 */
#include "framework/AnalyticsWrapper.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "framework/FileWriter.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/store/DataFolder.h"

namespace vantu {
namespace {
using platform::AnalyticsService;
using platform::Log;
constexpr const char* kCacheFileName = "remote_config_cache.json";

// The first 99 UTF-16 units of a UTF-8 text; a character is never split.
std::string CutUtf16(const std::string& s, size_t maxUnits) {
    size_t units = 0, i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of a character. Any other byte counts as one unit of one
        // byte, so the loop moves on through malformed text.
        const size_t len = c < 0x80           ? 1
                           : (c >> 5) == 0x6  ? 2
                           : (c >> 4) == 0xe  ? 3
                           : (c >> 3) == 0x1e ? 4
                                              : 1;
        // A four-byte character takes a surrogate pair, two units: after 98 ASCII letters it would
        // make 100, so with a limit of 99 the cut falls before it.
        const size_t u = len == 4 ? 2 : 1;
        if (units + u > maxUnits) break;
        units += u;
        i += len;
    }
    // A text that ends inside a character can push i past its end.
    return s.substr(0, std::min(i, s.size()));
}

// An absent text becomes an empty one, so the parameter is still sent.
std::string TrimmedText(const std::optional<std::string>& v) {
    return v ? CutUtf16(*v, AnalyticsWrapper::Param::kMaxStringUnits) : std::string();
}

// Digits only, as the invariant format with no styles allowed reads them.
bool DigitsOnly(const std::string& s) {
    // Empty text, signs, points and spaces are refused: "12" passes, "-1" and "1.5" do not.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

int64_t AppOpenMs() {
    // Widened to double before the multiplication, then rounded: 1.25 seconds become 1250.
    return static_cast<int64_t>(
        std::nearbyint(static_cast<double>(platform::Time::realtimeSinceStartup()) * 1000.0));
}
}  // namespace

AnalyticsWrapper::Param::Param(Type t, int64_t v)
    : type(t), valueType(ValueType::Int), intValue(v) {}
AnalyticsWrapper::Param::Param(Type t, double v)
    : type(t), valueType(ValueType::Float), floatValue(v) {}
AnalyticsWrapper::Param::Param(Type t, const std::optional<std::string>& v)
    : type(t), valueType(ValueType::String), stringValue(TrimmedText(v)) {}
AnalyticsWrapper::Param::Param(const std::string& n, int64_t v)
    : type(Type::Custom), valueType(ValueType::Int), customName(n), intValue(v) {}
AnalyticsWrapper::Param::Param(const std::string& n, double v)
    : type(Type::Custom), valueType(ValueType::Float), customName(n), floatValue(v) {}
AnalyticsWrapper::Param::Param(const std::string& n, const std::optional<std::string>& v)
    : type(Type::Custom),
      valueType(ValueType::String),
      customName(n),
      stringValue(TrimmedText(v)) {}

// Gives nothing for a custom parameter without a name or for a type not listed here; Event::Send
// then leaves that parameter out and still logs the event.
std::optional<AnalyticsService::Parameter> AnalyticsWrapper::Param::CreateServiceParameter() const {
    std::string name;
    switch (type) {
        case Type::Custom:
            if (!customName) return std::nullopt;
            name = *customName;
            break;
        case Type::Index:
            name = AnalyticsService::ParameterIndex;
            break;
        case Type::LevelName:
            name = AnalyticsService::ParameterLevelName;
            break;
        default:
            return std::nullopt;
    }
    switch (valueType) {
        case ValueType::String:
            return AnalyticsService::Parameter(name, stringValue);
        case ValueType::Float:
            return AnalyticsService::Parameter(name, floatValue);
        case ValueType::Int:
            return AnalyticsService::Parameter(name, intValue);
        default:
            return std::nullopt;
    }
}

AnalyticsWrapper::Event::Event(EventType t, std::vector<Param> p)
    : type(t), parameters(std::move(p)) {}
AnalyticsWrapper::Event::Event(const std::optional<std::string>& n, std::vector<Param> p)
    : type(EventType::Custom), customName(n), parameters(std::move(p)) {}

void AnalyticsWrapper::Event::Send() const {
    std::optional<std::string> name;
    switch (type) {
        case EventType::AppOpen:
            name = AnalyticsService::EventAppOpen;
            break;
        case EventType::LevelStart:
            name = AnalyticsService::EventLevelStart;
            break;
        case EventType::LevelEnd:
            name = AnalyticsService::EventLevelEnd;
            break;
        case EventType::Custom:
            name = customName;
            break;
        default:
            break;
    }
    // An event without a name, either custom with none given or of an unlisted type, is dropped
    // silently.
    if (!name) return;
    if (parameters.empty()) {
        AnalyticsService::LogEvent(*name);
        return;
    }
    std::vector<AnalyticsService::Parameter> converted;
    for (const Param& p : parameters)
        if (auto c = p.CreateServiceParameter()) converted.push_back(std::move(*c));
    AnalyticsService::LogEvent(*name, converted);
}

void AnalyticsWrapper::UserProperty::Send() {
    if (Sent) return;
    std::string lines;
    for (const auto& [name, value] : pairs) {
        AnalyticsService::SetUserProperty(name, value);
        lines += "\t" + name + " = " + value + "\n";
    }
    // Set after the loop, so if a call throws, the whole list is sent again on the next try.
    Sent = true;
    Log::Info("AnalyticsWrapper: SetUserProperty\n" + lines);
}

AnalyticsWrapper::AnalyticsWrapper(FileWriter* fileWriter,
                                   const std::optional<std::string>& remoteConfigCachePath)
    : _fileWriter(fileWriter) {
    _remoteConfigCachePath = remoteConfigCachePath && !remoteConfigCachePath->empty()
                                 ? *remoteConfigCachePath
                                 : MakeDefaultCachePath();
    Log::Info("AnalyticsWrapper: created at " +
              std::to_string(platform::Time::realtimeSinceStartup()) + " s");
    // A readable cache makes the settings usable before Initialize runs; without one _config stays
    // empty and the flags keep their initial values.
    if (LoadCachedRemoteConfig()) {
        _remoteConfigReady = true;
        _remoteConfigInitializing = false;
    }
}

// Ends the wait for both parts. Remote config is marked ready with whatever _config holds, and
// AddEvent drops new events unless analytics is already ready.
void AnalyticsWrapper::Fail() {
    _analyticsInitializing = false;
    _remoteConfigInitializing = false;
    _remoteConfigReady = true;
}

void AnalyticsWrapper::Initialize(bool fetchForced, bool isInChina) {
    _fetchForced = fetchForced;
    if (isInChina) {
        Log::Info("AnalyticsWrapper: analytics is skipped in China");
        Fail();
    } else {
        try {
            // The answer may come after this object is gone, so the callback holds the flag weakly
            // and checks it first.
            std::weak_ptr<bool> alive = _alive;
            AnalyticsService::CheckAndFixDependenciesAsync(
                [this, alive](AnalyticsService::DependencyStatus status) {
                    if (auto a = alive.lock(); a && *a) OnDependencyStatus(status);
                });
        } catch (const std::exception& e) {
            Log::Exception(e, "AnalyticsWrapper.Initialize");
            Fail();
        }
    }
    // Runs after Fail as well, in which case AddEvent drops the event unless analytics was already
    // ready.
    AddEvent(EventType::AppOpen, {Param(std::string("arg"), AppOpenMs())});
}

void AnalyticsWrapper::OnDependencyStatus(AnalyticsService::DependencyStatus status) {
    try {
        Log::Info("AnalyticsWrapper: dependency check at " +
                  std::to_string(platform::Time::realtimeSinceStartup()) +
                  " s: " + AnalyticsService::StatusName(status));
        _analyticsInitializing = false;
        // With any other status AddEvent drops new events from here on, unless StartAnalytics has
        // turned analytics on.
        if (status != AnalyticsService::DependencyStatus::Available) {
            Log::Error(std::string("AnalyticsWrapper: analytics unavailable: ") +
                       AnalyticsService::StatusName(status));
            return;
        }
        _analyticsReady = true;
        TrySendAnalytics();
        _remoteConfigInitializing = false;
    } catch (const std::exception& e) {
        Log::Exception(e, "AnalyticsWrapper.OnDependencyStatus");
        _analyticsInitializing = false;
        _remoteConfigInitializing = false;
    }
}

void AnalyticsWrapper::AddEvent(EventType eventType, std::vector<Param> parameters) {
    // Events are kept while the check is pending; once it has ended without success they are no
    // longer queued.
    if (!_analyticsInitializing && !_analyticsReady) return;
    _eventQueue.emplace_back(eventType, std::move(parameters));
    TrySendAnalytics();
}

void AnalyticsWrapper::AddEvent(const std::optional<std::string>& name,
                                std::vector<Param> parameters) {
    if (!_analyticsInitializing && !_analyticsReady) return;
    _eventQueue.emplace_back(name, std::move(parameters));
    TrySendAnalytics();
}

void AnalyticsWrapper::AddErrorEvent(const std::optional<std::string>& message) {
    AddEvent(std::optional<std::string>("qz_error"), {Param(std::string("arg"), message)});
}

void AnalyticsWrapper::SetUserProperty(std::vector<std::pair<std::string, std::string>> pairs) {
    // The new list replaces the old one and starts as unsent, so it goes out even if an earlier
    // list was sent.
    _userProperty = UserProperty{std::move(pairs), false};
    TrySendAnalytics();
}

void AnalyticsWrapper::StartAnalytics() {
    _analyticsReady = true;
    TrySendAnalytics();
}

// User properties go out before the first event, and events wait without limit until
// SetUserProperty has been called once.
void AnalyticsWrapper::TrySendAnalytics() {
    if (!_analyticsReady || !_userProperty) return;
    if (!_userProperty->Sent) _userProperty->Send();
    while (!_eventQueue.empty()) {
        // Taken off the queue before sending, so an event that throws is logged and lost instead
        // of blocking those behind it.
        Event e = std::move(_eventQueue.front());
        _eventQueue.pop_front();
        try {
            e.Send();
        } catch (const std::exception& ex) {
            Log::Exception(ex, "AnalyticsWrapper.TrySendAnalytics");
        }
    }
}

// Only true and false, in any letter case, count. For other text, such as "1", the method returns
// false, and GetConfigBool then falls back to its default.
bool AnalyticsWrapper::GetConfig(const std::string& key, bool& value) const {
    value = false;
    auto it = _config.find(key);
    if (it == _config.end()) return false;
    const std::string l = Lower(it->second.stringValue);
    if (l == "true") return value = true, true;
    return l == "false";
}

bool AnalyticsWrapper::GetConfig(const std::string& key, int& value) const {
    value = 0;
    auto it = _config.find(key);
    if (it == _config.end()) return false;
    const std::string& s = it->second.stringValue;
    // Up to 19 digits are tried, and a number beyond the 64-bit range leaves 0. One that fits
    // there but not in an int keeps its low 32 bits: 4294967301 gives 5.
    if (DigitsOnly(s) && s.size() <= 19) {
        // strtoll reports overflow through errno and does not reset it on success, so an old error
        // would spoil the test below.
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(s.c_str(), &end, 10);
        if (errno == 0) value = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    }
    return true;
}

bool AnalyticsWrapper::GetConfig(const std::string& key, float& value) const {
    value = 0;
    auto it = _config.find(key);
    if (it == _config.end()) return false;
    if (DigitsOnly(it->second.stringValue))
        value = std::strtof(it->second.stringValue.c_str(), nullptr);
    return true;
}

bool AnalyticsWrapper::GetConfig(const std::string& key, std::string& value) const {
    auto it = _config.find(key);
    if (it == _config.end()) {
        value.clear();
        return false;
    }
    value = it->second.stringValue;
    return true;
}

bool AnalyticsWrapper::GetConfigBool(const std::string& key, bool defaultValue) const {
    bool v = false;
    return GetConfig(key, v) ? v : defaultValue;
}
// A key that exists wins even if its text is not a number: "abc" gives 0, not defaultValue. The
// default is for absent keys.
int AnalyticsWrapper::GetConfigInt(const std::string& key, int defaultValue) const {
    int v = 0;
    return GetConfig(key, v) ? v : defaultValue;
}
float AnalyticsWrapper::GetConfigFloat(const std::string& key, float defaultValue) const {
    float v = 0;
    return GetConfig(key, v) ? v : defaultValue;
}
std::optional<std::string> AnalyticsWrapper::GetConfigString(
    const std::string& key, const std::optional<std::string>& defaultValue) const {
    std::string v;
    return GetConfig(key, v) ? std::optional<std::string>(v) : defaultValue;
}

// _config is touched only after the whole file has been read, so a bad cache leaves the settings
// as they were.
bool AnalyticsWrapper::LoadCachedRemoteConfig() {
    auto data = LoadCachedRemoteConfig(_remoteConfigCachePath);
    if (!data) return false;
    ApplyCachedRemoteConfigData(*data);
    DumpRemoteConfig(data->items);
    return true;
}

// Returns nothing for a missing file or bad content. A parse error or a wrong type inside an item
// ends as an exception in the one catch, so no part of a damaged file is used.
std::optional<AnalyticsWrapper::ConfigData> AnalyticsWrapper::LoadCachedRemoteConfig(
    const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warning("AnalyticsWrapper: no remote config cache: " + path);
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        std::string error;
        const std::optional<nlohmann::json> parsed = platform::ParseJson(text.str(), &error);
        if (!parsed) throw std::runtime_error(error);
        const nlohmann::json& j = *parsed;
        if (!j.is_object()) throw std::runtime_error("the cache is not a JSON object");
        ConfigData data;
        if (j.contains("overrideEnabled"))
            data.overrideEnabled = j.at("overrideEnabled").get<bool>();
        // A missing or null items list gives an empty but valid result; an item without a key or
        // value gets empty text in its place.
        if (j.contains("items") && !j.at("items").is_null())
            for (const auto& item : j.at("items"))
                data.items.push_back(
                    {item.value("key", std::string()), item.value("stringValue", std::string())});
        return data;
    } catch (const std::exception& e) {
        Log::Exception(e, "AnalyticsWrapper.LoadCachedRemoteConfig " + path);
        return std::nullopt;
    }
}

void AnalyticsWrapper::ApplyCachedRemoteConfigData(const ConfigData& data) {
    // Cleared first, so a key that the new data lacks does not survive.
    _config.clear();
    // A key listed twice keeps its last value.
    for (const auto& item : data.items) _config[item.key] = item;
}

void AnalyticsWrapper::DumpRemoteConfig(const std::vector<ConfigDataItem>& items) {
    std::string text = "RemoteConfig (cached):\n";
    for (const auto& item : items) {
        text += "\t" + item.key + " = ";
        // Cuts the value in the log alone; _config keeps the full text.
        text += item.stringValue.size() > 32 ? item.stringValue.substr(0, 32) + "...\n"
                                             : item.stringValue + "\n";
    }
    Log::Info(text);
}

void AnalyticsWrapper::SaveCache() {
    nlohmann::ordered_json j;
    j["overrideEnabled"] = false;
    j["items"] = nlohmann::ordered_json::array();
    for (const auto& [key, item] : _config)
        j["items"].push_back({{"key", item.key}, {"stringValue", item.stringValue}});
    if (!_fileWriter) {
        Log::Error("AnalyticsWrapper.SaveCache: no file writer");
        return;
    }
    _fileWriter->SaveAsync(
        _remoteConfigCachePath, j.dump(4),
        [path = _remoteConfigCachePath](const std::optional<FileError>& error) {
            if (error)
                Log::Error("AnalyticsWrapper.SaveCache failed: " + path + ": " + error->ToString());
        });
}

std::string AnalyticsWrapper::MakeDefaultCachePath() {
    return (platform::DataFolder::Path() / kCacheFileName).string();
}

void AnalyticsWrapper::DeleteCache() { DeleteCache(_remoteConfigCachePath); }

void AnalyticsWrapper::DeleteCache(const std::string& path) {
    std::error_code ec;
    // Removing a file that does not exist sets no error, so a cache that was never written logs
    // nothing.
    std::filesystem::remove(path, ec);
    if (ec) Log::Error("AnalyticsWrapper.DeleteCache: " + path + ": " + ec.message());
}

// Uses the default path even for a wrapper created with another one.
void AnalyticsWrapper::DeleteCacheDefaultPath() { DeleteCache(MakeDefaultCachePath()); }

}  // namespace vantu
