/*
 * Asks the store for a review request, then launches the review prompt with it. Each operation is
 * yielded first and its error read after the sequence resumes. A failed request ends the sequence
 * early, while a failed launch is only logged.
 */
#include "framework/StoreReview.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/services/StoreReviewPrompt.h"

namespace vantu {

platform::CoSequence StoreReview::CoRequestReview() {
    using platform::Log;
    using platform::StoreReviewPrompt;
    auto request = StoreReviewPrompt::RequestReviewFlow();
    co_yield std::shared_ptr<platform::AsyncOperation>(request);
    Log::Info("CoAndroidReview: RequestReviewFlow()");
    if (request->error != StoreReviewPrompt::ErrorCode::NoError) {
        Log::Error(std::string("RequestReviewFlow Error: ") +
                   StoreReviewPrompt::ErrorName(request->error));
        // LaunchReviewFlow takes the finished request, so after an error there is nothing to
        // launch.
        co_return;
    }
    auto launch = StoreReviewPrompt::LaunchReviewFlow(request);
    Log::Info("CoAndroidReview: LauncheReviewFlow()");
    co_yield std::shared_ptr<platform::AsyncOperation>(launch);
    if (launch->error != StoreReviewPrompt::ErrorCode::NoError)
        Log::Error(std::string("LaunchReviewFlow Error: ") +
                   StoreReviewPrompt::ErrorName(launch->error));
    Log::Info(std::string("CoAndroidReview end : ") + StoreReviewPrompt::ErrorName(launch->error));
}

}  // namespace vantu
