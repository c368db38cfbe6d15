#pragma once
// Stand-in for the attribution SDK: every call appends a JSON line to "attribution.jsonl"
// in the data folder.
#include <string>

namespace platform {

class AttributionTracker {
public:
    struct AdRevenue {
        std::string source;  // the SDK's identifier of the ad-mediation SDK
        double revenue = 0;
        std::string currency;
        std::string network, adUnit, placement;
    };
    static constexpr const char* SourceMediation = "mediation_sdk";

    static void Start(const std::string& appToken, const std::string& environment);
    static bool Started();
    static void TrackEvent(const std::string& token);
    static void TrackAdRevenue(const AdRevenue& record);
    static void CheckForNewAttStatus();
    static void Reset();  // tests
};

}  // namespace platform
