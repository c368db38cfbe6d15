#pragma once
// The full-screen placeholder of a shown ad: "Advertisement", a countdown of real time
// and a close button that appears when the countdown ends.
#include <functional>

#include "platform/core/Component.h"

namespace platform {

class Button;
class Label;

class PlaceholderAd : public ComponentT<PlaceholderAd> {
public:
    static constexpr const char* kTypeName = "PlaceholderAd";

    // Builds the screen under a new overlay canvas; null without a current scene.
    static PlaceholderAd* Create(float countdown, bool autoClose, std::function<void()> onClose);

    int UpdateOrder() const override { return -900; }
    void Update() override;
    void Close();

    float remaining() const { return _remaining; }
    Button* closeButton = nullptr;
    Label* countdownText = nullptr;

private:
    float _remaining = 5;
    bool _autoClose = false, _closed = false;
    std::function<void()> _onClose;
};

}  // namespace platform
