/*
 * Reads play time from the shared SystemRecord to choose between a review request and an ad, and
 * keeps the counts of shown ads in that same record. A count is raised, saved and then handed to
 * AdService, which turns the two counts into a conversion value. A missing record is allowed for:
 * the show goes on to the ad, and the counting does nothing.
 */
#include "framework/AdPacing.h"

#include "framework/AdService.h"
#include "framework/InvariantNumber.h"
#include "framework/StoreReview.h"
#include "framework/SystemAnalytics.h"
#include "framework/SystemRecord.h"
#include "platform/core/Log.h"

namespace vantu {

platform::CoSequence AdPacing::CoShowInterstitial(AdService* ads, SystemRecordStore* records,
                                                  SystemAnalytics* analytics,
                                                  float reviewAfterSeconds, std::string adType) {
    SystemRecord* record = records->record();
    const double played = record ? record->totalPlayTime : 0.0;
    // With a threshold of 600, a play time of 599 goes on to the ad and 600 asks for the review.
    if (record && !record->reviewRequested && played >= reviewAfterSeconds) {
        platform::Log::Info("StoreReview: " + InvariantNumber::Format(static_cast<float>(played)) +
                            " >= " + InvariantNumber::Format(reviewAfterSeconds));
        co_yield StoreReview::CoRequestReview();
        analytics->Add("qz_store_review");
        // The record may have been reloaded while the request was up.
        if (SystemRecord* now = records->record()) now->reviewRequested = true;
        // The flag is set and saved only after the request has ended, so a request cut short is
        // made again next time.
        records->Save();
        co_return;
    }
    analytics->Send(std::string("qz_before_show_interstitial"));
    if (ads) co_yield ads->CoShowInterstitial(adType);
}

void AdPacing::CountInterstitial(AdService* ads, SystemRecordStore& records) {
    SystemRecord* record = records.record();
    if (!record) return;
    ++record->interstitialCount;
    records.Save();
    // Reads the counts just raised, so it has to come after the increment.
    UpdateConversionValue(ads, records);
}

void AdPacing::CountRewarded(AdService* ads, SystemRecordStore& records) {
    SystemRecord* record = records.record();
    if (!record) return;
    ++record->rewardedCount;
    records.Save();
    UpdateConversionValue(ads, records);
}

void AdPacing::UpdateConversionValue(AdService* ads, const SystemRecordStore& records) {
    const SystemRecord* record = records.record();
    if (ads && record)
        ads->TryUpdateConversionValue(record->interstitialCount, record->rewardedCount,
                                      record->firstOpenTime);
}

}  // namespace vantu
