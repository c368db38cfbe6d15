/*
 * Runs the consent dialog as a sequence. Awake wires the two buttons; CoShow fills in the app
 * name, stops the game time if asked and yields until the accept button has set the shared flag.
 * Nothing here clears that flag, so running CoShow again after acceptance does not wait.
 */
#include "framework/GdprDialog.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/services/Browser.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace vantu {

void GdprDialog::Reflect(platform::FieldVisitor& v) {
    v("stopTime", stopTime);
    v("messageText", messageText);
    v("blackScreen", blackScreen);
    v("privacyPolicyButton", privacyPolicyButton);
    v("acceptButton", acceptButton);
}

void GdprDialog::Awake() {
    if (privacyPolicyButton)
        privacyPolicyButton->onClick.AddListener([this] { OnClickGdprPrivacyPolicy(); });
    if (acceptButton) acceptButton->onClick.AddListener([this] { OnClickGdprAccept(); });
}

void GdprDialog::ShowBlackScreen() {
    if (blackScreen) blackScreen->gameObject()->SetActive(true);
}

platform::CoSequence GdprDialog::CoShow() {
    if (messageText) {
        const std::string token = "${APP_NAME}";
        // A reference, so the label's own string is changed in place; a later run finds the name
        // already filled in.
        std::string& t = messageText->text;
        for (size_t at = t.find(token); at != std::string::npos; at = t.find(token, at))
            t.replace(at, token.size(), platform::DeviceInfo::ProductName());
    }
    // The scale in force before the dialog is put back afterwards, rather than 1, so a game that
    // was already slowed stays so. The restore comes after the wait, so the sequence has to be run
    // to its end.
    const float timeScale = platform::Time::timeScale();
    if (stopTime) platform::Time::setTimeScale(0);
    while (!accepted) co_yield nullptr;
    platform::Time::setTimeScale(timeScale);
}

void GdprDialog::OnClickGdprPrivacyPolicy() {
    platform::Log::Info("OnClickGdprPrivacyPolicy");
    platform::Browser::OpenUrl(platform::ServiceSettings::Get().privacyPolicyUrl);
}

void GdprDialog::OnClickGdprAccept() {
    platform::Log::Info("OnClickGdprAccept");
    accepted = true;
}

}  // namespace vantu
