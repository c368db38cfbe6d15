/*
 * Plays the two steps of a review prompt: RequestReviewFlow gives an operation that completes
 * through MainThread, and LaunchReviewFlow takes that finished operation and opens the dialog. The
 * launch's own operation stays open until a star, "Not now", Answer or the auto-close setting
 * calls Finish. g_dialog and g_launch hold the open dialog and its operation; they are set
 * together and cleared together.
 */
#include "platform/services/StoreReviewPrompt.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Scene.h"
#include "platform/services/OverlayUi.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace platform {
namespace {
// An id and not a pointer, so the dialog is looked up again before each use; 0 means none.
int g_dialog = 0;
std::shared_ptr<StoreReviewPrompt::Operation> g_launch;

void Finish(int stars) {
    if (GameObject* g = g_dialog ? GameObject::FindById(g_dialog) : nullptr)
        if (g->scene()) g->scene()->Destroy(g);
    g_dialog = 0;
    // Moving empties g_launch, so a second Finish completes nothing.
    if (auto op = std::move(g_launch)) {
        op->stars = stars;
        op->done = true;
    }
}
}  // namespace

const char* StoreReviewPrompt::ErrorName(ErrorCode code) {
    switch (code) {
        case ErrorCode::NoError:
            return "NoError";
        case ErrorCode::PlayStoreNotFound:
            return "PlayStoreNotFound";
        case ErrorCode::ErrorRequestingFlow:
            return "ErrorRequestingFlow";
        case ErrorCode::ErrorLaunchingFlow:
            return "ErrorLaunchingFlow";
        default:
            return "InvalidRequest";
    }
}

StoreReviewPrompt::ErrorCode StoreReviewPrompt::ParseError(const std::string& name) {
    for (ErrorCode c :
         {ErrorCode::NoError, ErrorCode::PlayStoreNotFound, ErrorCode::ErrorRequestingFlow,
          ErrorCode::ErrorLaunchingFlow, ErrorCode::InvalidRequest})
        if (name == ErrorName(c)) return c;
    // An empty name forces nothing; a misspelt one still forces an error.
    return name.empty() ? ErrorCode::NoError : ErrorCode::InvalidRequest;
}

std::shared_ptr<StoreReviewPrompt::Operation> StoreReviewPrompt::RequestReviewFlow() {
    auto op = std::make_shared<Operation>();
    const ErrorCode forced = ParseError(ServiceSettings::Get().reviewRequestError);
    // Posted, so the caller gets the operation before it is done.
    MainThread::Post([op, forced] {
        op->error = forced;
        op->done = true;
    });
    return op;
}

std::shared_ptr<StoreReviewPrompt::Operation> StoreReviewPrompt::LaunchReviewFlow(
    const std::shared_ptr<Operation>& flow) {
    auto op = std::make_shared<Operation>();
    const ServiceSettings& s = ServiceSettings::Get();
    ErrorCode forced = ParseError(s.reviewLaunchError);
    // A flow that is absent, unfinished or failed overrides the forced error from the settings.
    if (!flow || !flow->done || flow->error != ErrorCode::NoError)
        forced = ErrorCode::InvalidRequest;
    // The root stays null for two reasons: an error is forced, or there is no current scene, which
    // is reported as ErrorLaunchingFlow.
    GameObject* root =
        forced == ErrorCode::NoError ? OverlayUi::Canvas("StoreReview", 1050) : nullptr;
    if (!root) {
        op->error = forced == ErrorCode::NoError ? ErrorCode::ErrorLaunchingFlow : forced;
        op->done = true;
        return op;
    }
    // Must come before g_dialog and g_launch are set below, since it ends the previous launch with
    // 0 stars and clears both.
    Finish(0);  // one dialog at a time
    OverlayUi::Panel(root, "Shade", {0, 0}, {1, 1}, {0, 0, 0, 0.5f});
    GameObject* frame =
        OverlayUi::Panel(root, "Frame", {0.1f, 0.38f}, {0.9f, 0.62f}, {1, 1, 1, 1})->gameObject();
    OverlayUi::Text(frame, "Title", {0, 0.65f}, {1, 0.95f}, "Enjoying Tumblix?", 64,
                    {0.1f, 0.1f, 0.1f, 1});
    for (int i = 1; i <= 5; ++i) {
        // Star 1 spans 0.05 to 0.21 of the frame's width and star 5 spans 0.77 to 0.93, with gaps
        // of 0.02.
        const float x0 = 0.05f + 0.18f * static_cast<float>(i - 1);
        Button* star = OverlayUi::TextButton(frame, "Star" + std::to_string(i), {x0, 0.35f},
                                             {x0 + 0.16f, 0.62f}, "★", 80, {1, 1, 1, 1},
                                             {1.0f, 0.75f, 0.1f, 1});
        star->onClick.AddListener([i] { Finish(i); });
    }
    Button* later = OverlayUi::TextButton(frame, "NotNow", {0.3f, 0.06f}, {0.7f, 0.28f}, "Not now",
                                          52, {0.9f, 0.9f, 0.9f, 1}, {0.2f, 0.2f, 0.2f, 1});
    later->onClick.AddListener([] { Finish(0); });
    g_dialog = root->id();
    g_launch = op;
    if (s.reviewAutoClose) MainThread::Post([] { Finish(0); });
    return op;
}

GameObject* StoreReviewPrompt::dialog() {
    return g_dialog ? GameObject::FindById(g_dialog) : nullptr;
}

void StoreReviewPrompt::Answer(int stars) {
    if (dialog()) Finish(stars);
}

}  // namespace platform
