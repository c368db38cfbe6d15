#include "platform/services/PlaceholderAd.h"

#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/services/OverlayUi.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace platform {

PlaceholderAd* PlaceholderAd::Create(float countdown, bool autoClose,
                                     std::function<void()> onClose) {
    GameObject* root = OverlayUi::Canvas("PlaceholderAd", 1000);
    if (!root) return nullptr;
    OverlayUi::Panel(root, "Background", {0, 0}, {1, 1}, {0.08f, 0.08f, 0.1f, 1});
    OverlayUi::Text(root, "Title", {0, 0.55f}, {1, 0.65f}, "Advertisement", 96);
    auto* ad = root->AddComponent<PlaceholderAd>();
    ad->countdownText =
        OverlayUi::Text(root, "Countdown", {0, 0.42f}, {1, 0.5f}, "", 72, {0.8f, 0.8f, 0.8f, 1});
    ad->closeButton = OverlayUi::TextButton(root, "Close", {0.8f, 0.9f}, {0.97f, 0.96f}, "X", 64,
                                            {0.3f, 0.3f, 0.3f, 1}, {1, 1, 1, 1});
    ad->closeButton->gameObject()->SetActive(false);
    // A plain pointer is enough, because button and ad sit under the same root and are destroyed
    // together.
    ad->closeButton->onClick.AddListener([ad] { ad->Close(); });
    ad->_remaining = countdown;
    ad->_autoClose = autoClose;
    ad->_onClose = std::move(onClose);
    // Rounded up, so 4.2 seconds left reads "5" and "1" stays until the time runs out.
    ad->countdownText->text = std::to_string(static_cast<int>(std::ceil(countdown)));
    return ad;
}

void PlaceholderAd::Update() {
    if (_closed) return;
    if (_remaining > 0) {
        _remaining -= Time::unscaledDeltaTime();
        countdownText->text =
            _remaining > 0 ? std::to_string(static_cast<int>(std::ceil(_remaining))) : "";
        // Happens in the update that crosses zero; auto-close waits for the next update because of
        // the return.
        if (_remaining <= 0) closeButton->gameObject()->SetActive(true);
        return;
    }
    if (_autoClose) Close();
}

void PlaceholderAd::Close() {
    if (_closed) return;
    _closed = true;
    // Moved to a local first, so the callback does not depend on this component once its object is
    // destroyed.
    auto onClose = std::move(_onClose);
    if (Scene* s = gameObject()->scene()) s->Destroy(gameObject());
    if (onClose) onClose();
}

}  // namespace platform
