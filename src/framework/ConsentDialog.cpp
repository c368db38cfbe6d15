/*
 * Runs the consent dialog as one coroutine: it creates the prefab, waits for the dialog's own
 * sequence, removes the object, then records consent and queues the event.
 */
#include "framework/ConsentDialog.h"

#include <string>

#include "framework/GdprDialog.h"
#include "framework/SystemAnalytics.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Prefab.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/AdNetwork.h"

namespace vantu {
namespace {
constexpr const char* kDialog = "Vantu/Prefabs/GdprDialog";
}

platform::CoSequence ConsentDialog::CoShow(platform::GameObject* uiParent,
                                           SystemAnalytics* analytics) {
    platform::GameObject* dialogObject =
        platform::Assets::Exists(kDialog) ? platform::Prefab::Instantiate(kDialog, uiParent) : nullptr;
    GdprDialog* dialog =
        dialogObject ? dialogObject->GetComponentInChildren<GdprDialog>(true) : nullptr;
    // Ending here leaves the consent setting untouched and adds no event.
    if (!dialog) co_return;
    dialog->ShowBlackScreen();
    co_yield dialog->CoShow();
    if (auto* scene = dialogObject->scene()) scene->Destroy(dialogObject);
    // Set only after the dialog's sequence has ended; the log line below reads the value back from
    // the ad network instead of assuming it.
    platform::AdNetwork::Get().SetHasUserConsent(true);
    analytics->Add("qz_gdpr_accept");
    platform::Log::Info(std::string("Accept Gdpr: ") +
                        (platform::AdNetwork::Get().HasUserConsent() ? "True" : "False"));
}

}  // namespace vantu
