#pragma once
// Stand-in for the store's in-app review interface: asking for a flow answers next frame;
// launching it shows a small dialog ("Enjoying Tumblix?", five stars, "Not now") and the
// launch finishes when the dialog is closed. Errors can be forced from the settings.
#include <memory>
#include <string>

#include "platform/sequence/AsyncOperation.h"

namespace platform {

class GameObject;

class StoreReviewPrompt {
public:
    enum class ErrorCode {
        NoError,
        PlayStoreNotFound,
        ErrorRequestingFlow,
        ErrorLaunchingFlow,
        InvalidRequest
    };
    static const char* ErrorName(ErrorCode code);
    static ErrorCode ParseError(const std::string& name);

    struct Operation : AsyncOperation {
        bool isDone() const override { return done; }
        bool done = false;
        ErrorCode error = ErrorCode::NoError;
        int stars = 0;  // 0: "Not now"
    };

    static std::shared_ptr<Operation> RequestReviewFlow();
    static std::shared_ptr<Operation> LaunchReviewFlow(const std::shared_ptr<Operation>& flow);
    // The open dialog, or null.
    static GameObject* dialog();
    // Presses a star (1..5) or "Not now" (0) on the open dialog.
    static void Answer(int stars);
};

}  // namespace platform
