#pragma once
// Stand-in for the install-tracking SDK: one instance per API key; calls append JSON
// lines to "attribution.jsonl" in the data folder.
#include <string>

namespace platform {

class InstallTracker {
public:
    static InstallTracker& Instance(const std::string& apiKey);
    void RegisterAppForAdNetworkAttribution();
    void Connect();
    void UpdateConversionValue(int value);
    bool connected() const { return _connected; }
    const std::string& apiKey() const { return _apiKey; }

private:
    explicit InstallTracker(std::string key) : _apiKey(std::move(key)) {}
    std::string _apiKey;
    bool _connected = false;
};

}  // namespace platform
