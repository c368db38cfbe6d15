/*
 * Lets tracking calls through to TrackingLog once Start has been given a token; one flag, shared
 * by the static methods, holds that state.
 */
#include "platform/services/AttributionTracker.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/TrackingLog.h"

namespace platform {
namespace {
bool g_started = false;
}

void AttributionTracker::Start(const std::string& appToken, const std::string& environment) {
    // An empty token leaves the flag alone, so an earlier successful start stays in force.
    if (appToken.empty()) {
        Log::Warning("Attribution: no app token, events are not tracked");
        return;
    }
    g_started = true;
    // Records the environment but not the token; another Start writes another line.
    TrackingLog::Write("attribution", "start", {{"environment", environment}});
}

bool AttributionTracker::Started() { return g_started; }

void AttributionTracker::TrackEvent(const std::string& token) {
    if (!g_started) {
        Log::Warning("Attribution: event " + token + " before start is dropped");
        return;
    }
    TrackingLog::Write("attribution", "event", {{"token", token}});
}

void AttributionTracker::TrackAdRevenue(const AdRevenue& r) {
    // Dropped without a warning, unlike an event before start.
    if (!g_started) return;
    TrackingLog::Write("attribution", "ad_revenue",
                       {{"source", r.source},
                        {"revenue", r.revenue},
                        {"currency", r.currency},
                        {"network", r.network},
                        {"ad_unit", r.adUnit},
                        {"placement", r.placement}});
}

void AttributionTracker::CheckForNewAttStatus() {
    // An explicit empty object, because a default-constructed json value is null.
    if (g_started) TrackingLog::Write("attribution", "check_att_status", nlohmann::json::object());
}

// Events are dropped again until the next Start.
void AttributionTracker::Reset() { g_started = false; }

}  // namespace platform
