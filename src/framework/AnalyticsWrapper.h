/*
 * Declares the front end for analytics and remote configuration, with the value types passed
 * through it. Callers describe an event with Param objects and hand them to AddEvent; Event
 * objects wait in one queue, and at most one set of user properties is held beside it. Separate
 * flags track analytics and remote configuration, so one can be ready while the other is not.
 * Configuration values sit in a map and are read either through GetConfig, which returns a success
 * flag, or through typed getters that take a default.
 */
#pragma once
// The one entry point for analytics: events are queued from the first frame and sent,
// after the user properties, once the service is ready. Also a small cache of remote
// configuration values kept in a JSON file, with typed getters.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/AnalyticsService.h"

namespace vantu {

class FileWriter;

class AnalyticsWrapper {
public:
    enum class EventType : int32_t { AppOpen = 0, LevelStart = 1, LevelEnd = 2, Custom = 3 };

    class Param {
    public:
        enum class Type : int32_t { LevelName = 0, Index = 1, Custom = 2 };
        enum class ValueType : int32_t { Int = 0, Float = 1, String = 2 };
        static constexpr size_t kMaxStringUnits = 99;

        // A plain int converts equally well to int64_t and to double, so passing one is ambiguous
        // and does not compile; cast it to int64_t first. A float is promoted to double and needs
        // no cast.
        Param(Type type, int64_t value);
        Param(Type type, double value);
        Param(Type type, const std::optional<std::string>& value);
        // Takes C strings so that a null pointer becomes an absent value. Converting a null
        // pointer straight to std::string would be undefined behaviour.
        Param(Type type, const char* value) : Param(type, Cstr(value)) {}
        Param(const std::string& customName, int64_t value);
        Param(const std::string& customName, double value);
        Param(const std::string& customName, const std::optional<std::string>& value);
        Param(const std::string& customName, const char* value) : Param(customName, Cstr(value)) {}
        // The service's parameter; none for an unknown type or an absent name.
        std::optional<platform::AnalyticsService::Parameter> CreateServiceParameter() const;

        // Neither this nor valueType has a default, so a constructor that does not delegate has to
        // set both; the two numbers below start at zero.
        Type type;
        ValueType valueType;
        std::optional<std::string> customName;
        std::string stringValue;
        int64_t intValue = 0;
        double floatValue = 0;

    private:
        static std::optional<std::string> Cstr(const char* v) {
            return v ? std::optional<std::string>(v) : std::nullopt;
        }
    };

    class Event {
    public:
        Event(EventType type, std::vector<Param> parameters);
        Event(const std::optional<std::string>& customName, std::vector<Param> parameters);
        void Send() const;
        EventType type;
        std::optional<std::string> customName;
        std::vector<Param> parameters;
    };

    class UserProperty {
    public:
        // A vector neither sorts the pairs nor drops a repeated name, unlike the map used for
        // configuration.
        std::vector<std::pair<std::string, std::string>> pairs;
        bool Sent = false;
        void Send();
    };

    struct ConfigDataItem {
        std::string key;
        std::string stringValue;
    };
    struct ConfigData {
        bool overrideEnabled = false;
        std::vector<ConfigDataItem> items;
    };

    // The file writer is held as a plain pointer and is not deleted by the destructor, so its
    // owner must keep it alive for as long as the wrapper may use it.
    explicit AnalyticsWrapper(
        FileWriter* fileWriter,
        const std::optional<std::string>& remoteConfigCachePath = std::nullopt);

    // True from construction on, not from the call to Initialize, because both initializing flags
    // start as true and both ready flags as false.
    bool AnalyticsInitializing() const { return _analyticsInitializing; }
    bool RemoteConfigInitializing() const { return _remoteConfigInitializing; }
    bool AnalyticsReady() const { return _analyticsReady; }
    bool RemoteConfigReady() const { return _remoteConfigReady; }
    // Empty until assigned, and calling an empty std::function throws, so test it before invoking
    // it. Assigning a new callback replaces the previous one.
    std::function<void()> OnRemoteConfigFetched;

    void Initialize(bool fetchForced, bool isInChina);
    void AddEvent(EventType eventType, std::vector<Param> parameters = {});
    void AddEvent(const std::optional<std::string>& customEventName,
                  std::vector<Param> parameters = {});
    void AddErrorEvent(const std::optional<std::string>& message);
    void SetUserProperty(std::vector<std::pair<std::string, std::string>> pairs);
    void StartAnalytics();
    void TrySendAnalytics();

    // The type of the variable passed picks the overload, and it must match exactly: a double or
    // an int64_t does not bind to these references.
    bool GetConfig(const std::string& key, bool& value) const;
    bool GetConfig(const std::string& key, int& value) const;
    bool GetConfig(const std::string& key, float& value) const;
    bool GetConfig(const std::string& key, std::string& value) const;
    bool GetConfigBool(const std::string& key, bool defaultValue = false) const;
    int GetConfigInt(const std::string& key, int defaultValue = 0) const;
    float GetConfigFloat(const std::string& key, float defaultValue = 0) const;
    std::optional<std::string> GetConfigString(
        const std::string& key,
        const std::optional<std::string>& defaultValue = std::nullopt) const;

    bool LoadCachedRemoteConfig();
    static std::optional<ConfigData> LoadCachedRemoteConfig(const std::string& path);
    void ApplyCachedRemoteConfigData(const ConfigData& data);
    static void DumpRemoteConfig(const std::vector<ConfigDataItem>& items);
    void SaveCache();
    static std::string MakeDefaultCachePath();
    void DeleteCache();
    static void DeleteCache(const std::string& path);
    static void DeleteCacheDefaultPath();

    const std::string& remoteConfigCachePath() const { return _remoteConfigCachePath; }
    size_t queuedCount() const { return _eventQueue.size(); }
    bool fetchForced() const { return _fetchForced; }
    // In key order, as the cache writes them.
    const std::map<std::string, ConfigDataItem>& config() const { return _config; }

private:
    void OnDependencyStatus(platform::AnalyticsService::DependencyStatus status);
    void Fail();

    bool _analyticsInitializing = true, _remoteConfigInitializing = true;
    bool _analyticsReady = false, _remoteConfigReady = false;
    std::string _remoteConfigCachePath;
    std::deque<Event> _eventQueue;
    std::optional<UserProperty> _userProperty;
    // One item per key. The item repeats its key in a separate string, and the map itself does not
    // keep the two equal.
    std::map<std::string, ConfigDataItem> _config;
    bool _fetchForced = false;
    FileWriter* _fileWriter = nullptr;
    // The flag lives on the heap, so a holder of a copied pointer can still read it after the
    // wrapper is gone, when reading a member would be invalid.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

public:
    // Marks the wrapper as dead before its members are destroyed. Events still queued at this
    // point are dropped, not sent.
    ~AnalyticsWrapper() { *_alive = false; }
    // A copy would share the _alive flag, so destroying one wrapper would mark the other as dead
    // too.
    AnalyticsWrapper(const AnalyticsWrapper&) = delete;
    AnalyticsWrapper& operator=(const AnalyticsWrapper&) = delete;
};

}  // namespace vantu
