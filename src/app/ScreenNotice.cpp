#include "app/ScreenNotice.h"

#include "platform/services/OverlayUi.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace tumblix {

void ScreenNotice::Show(const std::string& text) {
    if (!_root.Get()) {
        platform::GameObject* root = platform::OverlayUi::Canvas(_name, 2000);
        if (!root) return;
        _root = platform::ObjectHandle(root);
        const bool middle = _place == Place::Middle;
        // The pause dims the whole game; an error leaves it playable under a band.
        platform::Image* back =
            middle ? platform::OverlayUi::Panel(root, "Shade", {0, 0}, {1, 1}, {0, 0, 0, 0.55f})
                   : platform::OverlayUi::Panel(root, "Band", {0, 0}, {1, 0.22f},
                                                {0.35f, 0.02f, 0.02f, 0.85f});
        back->raycastTarget = middle;
        platform::Label* label = platform::OverlayUi::Text(
            back->gameObject(), "Text", {0.04f, 0}, {0.96f, 1}, text, middle ? 64 : 34);
        _label = platform::ObjectHandle(label->gameObject());
    }
    if (platform::GameObject* g = _label.Get())
        if (auto* label = g->GetComponent<platform::Label>()) label->text = text;
    _root.Get()->SetActive(true);
}

void ScreenNotice::Hide() {
    if (platform::GameObject* g = _root.Get()) g->SetActive(false);
}

bool ScreenNotice::shown() const {
    platform::GameObject* g = _root.Get();
    return g && g->activeSelf();
}

std::string ScreenNotice::text() const {
    platform::GameObject* g = _label.Get();
    auto* label = g ? g->GetComponent<platform::Label>() : nullptr;
    return label ? label->text : std::string();
}

}  // namespace tumblix
