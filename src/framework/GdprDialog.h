#pragma once
// The consent dialog: a message naming the app, a privacy-policy button and an accept
// button; optionally holds the game's time while it shows.
#include "platform/core/Component.h"
#include "platform/sequence/CoSequence.h"

namespace platform {
class Button;
class Image;
class Label;
}  // namespace platform

namespace vantu {

class GdprDialog : public platform::ComponentT<GdprDialog> {
public:
    static constexpr const char* kTypeName = "GdprDialog";

    bool stopTime = true;
    platform::Label* messageText = nullptr;
    platform::Image* blackScreen = nullptr;
    bool accepted = false;
    platform::Button* privacyPolicyButton = nullptr;
    platform::Button* acceptButton = nullptr;

    void ShowBlackScreen();
    platform::CoSequence CoShow();
    void OnClickGdprPrivacyPolicy();
    void OnClickGdprAccept();

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;
};

}  // namespace vantu
