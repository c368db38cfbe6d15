/*
 * Keeps one tracker per API key and turns its calls into TrackingLog lines tagged
 * "install_tracking".
 */
#include "platform/services/InstallTracker.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/services/TrackingLog.h"

namespace platform {

InstallTracker& InstallTracker::Instance(const std::string& apiKey) {
    static std::map<std::string, std::unique_ptr<InstallTracker>> instances;
    // operator[] adds an empty slot for a new key; the tracker is held by pointer, so returned
    // references stay valid as the map grows.
    auto& slot = instances[apiKey];
    if (!slot) slot.reset(new InstallTracker(apiKey));
    return *slot;
}

void InstallTracker::RegisterAppForAdNetworkAttribution() {
    TrackingLog::Write("install_tracking", "register_ad_network_attribution",
                       nlohmann::json::object());
}

void InstallTracker::Connect() {
    _connected = true;
    TrackingLog::Write("install_tracking", "connect", nlohmann::json::object());
}

void InstallTracker::UpdateConversionValue(int value) {
    TrackingLog::Write("install_tracking", "conversion_value", {{"value", value}});
}

}  // namespace platform
