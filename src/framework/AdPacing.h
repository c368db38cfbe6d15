#pragma once
// The system service's side of ads: an interstitial gives way once to the review request
// when play time is long enough, and each ad shown counts in the record and updates the
// conversion value.
#include <string>

#include "platform/sequence/CoSequence.h"

namespace vantu {

class AdService;
class SystemAnalytics;
class SystemRecordStore;

class AdPacing {
public:
    // The review request in place of the interstitial the first time total play time reaches
    // `reviewAfterSeconds`; otherwise the interstitial. The pointed-to parts must outlive it.
    static platform::CoSequence CoShowInterstitial(AdService* ads, SystemRecordStore* records,
                                                   SystemAnalytics* analytics,
                                                   float reviewAfterSeconds, std::string adType);
    static void CountInterstitial(AdService* ads, SystemRecordStore& records);
    static void CountRewarded(AdService* ads, SystemRecordStore& records);
    // The conversion value from the record's counts; nothing without ads or a record.
    static void UpdateConversionValue(AdService* ads, const SystemRecordStore& records);
};

}  // namespace vantu
