#include "app/ScreenNotice.h"

#include "platform/services/OverlayUi.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace tumblix {

namespace {

// Labels do not wrap: long lines (a parse error, a file path) are broken at spaces, or
// anywhere when a word alone is too long.
std::string Wrap(const std::string& text, size_t width) {
    std::string out, line;
    auto flush = [&] {
        out += (out.empty() ? "" : "\n") + line;
        line.clear();
    };
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string rest = text.substr(start, end - start);
        while (rest.size() > width) {
            size_t cut = rest.rfind(' ', width);
            if (cut == std::string::npos || cut == 0) cut = width;
            line = rest.substr(0, cut);
            flush();
            rest = rest.substr(rest[cut] == ' ' ? cut + 1 : cut);
        }
        line = rest;
        flush();
        start = end + 1;
    }
    return out;
}

}  // namespace

void ScreenNotice::Show(const std::string& text) {
    if (!_root.Get()) {
        platform::GameObject* root = platform::OverlayUi::Canvas(_name, 2000);
        if (!root) return;
        _root = platform::ObjectHandle(root);
        const bool middle = _place == Place::Middle;
        // The pause dims the whole game; an error leaves it playable under a band above the
        // banner ad at the bottom.
        platform::Image* back =
            middle ? platform::OverlayUi::Panel(root, "Shade", {0, 0}, {1, 1}, {0, 0, 0, 0.55f})
                   : platform::OverlayUi::Panel(root, "Band", {0, 0.1f}, {1, 0.34f},
                                                {0.35f, 0.02f, 0.02f, 0.85f});
        back->raycastTarget = middle;
        platform::Label* label = platform::OverlayUi::Text(
            back->gameObject(), "Text", {0.04f, 0}, {0.96f, 1}, text, middle ? 52 : 34);
        _label = platform::ObjectHandle(label->gameObject());
    }
    if (platform::GameObject* g = _label.Get())
        if (auto* label = g->GetComponent<platform::Label>())
            label->text = Wrap(text, _place == Place::Middle ? 40 : 56);
    _root.Get()->SetActive(true);
}

void ScreenNotice::Hide() {
    if (platform::GameObject* g = _root.Get()) g->SetActive(false);
}

}  // namespace tumblix
