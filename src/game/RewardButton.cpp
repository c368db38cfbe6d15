/*
 * Runs a button whose look is repainted on each ManualUpdate from two flags, loading and _pressed.
 * ManualStart has to come first, since it records the colours that the ready state restores.
 */
#include "game/RewardButton.h"

#include "audio/SoundManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace tumblix {

void RewardButton::Reflect(platform::FieldVisitor& v) {
    v("soundName", soundName);
    v("inactiveColorTint", inactiveColorTint);
    v("baseImage", baseImage);
    v("movieIcon", movieIcon);
    v("loadingIcon", loadingIcon);
    v("text", text);
}

void RewardButton::ManualStart(std::function<void()> onDownCallback, bool free,
                               const std::string& textOverride, vantu::SoundManager* manager) {
    onDown = std::move(onDownCallback);
    _pressed = false;
    if (free && movieIcon) movieIcon->gameObject()->SetActive(false);
    if (!textOverride.empty() && text) text->text = textOverride;
    soundManager = manager;
    // Call this while the images show their own colours; after a tinted update the grey would be
    // recorded as the original.
    if (movieIcon) originalMovieIconColor = movieIcon->color;
    if (baseImage) originalBaseColor = baseImage->color;
}

void RewardButton::ManualUpdate(bool rewardedReady, float deltaTime) {
    // A free button waits for this too, since free only hides the movie icon.
    loading = !rewardedReady;
    if (loading || _pressed) {
        if (baseImage) baseImage->color = inactiveColorTint;
        if (movieIcon) movieIcon->color = inactiveColorTint;
        if (!loadingIcon) return;
        // A pressed button is grey without the spinner, even while loading.
        if (_pressed) {
            loadingIcon->SetEnabled(false);
        } else {
            loadingIcon->SetEnabled(true);
            platform::Transform& t = loadingIcon->gameObject()->transform();
            // Adds one full turn per second: a deltaTime of 0.25 turns the icon by 90 degrees.
            t.SetLocalRotation(t.localRotation() *
                               platform::AngleAxis(360.0f * deltaTime, {0, 0, 1}));
        }
    } else {
        if (baseImage) baseImage->color = originalBaseColor;
        if (movieIcon) movieIcon->color = originalMovieIconColor;
        if (loadingIcon) loadingIcon->SetEnabled(false);
    }
}

void RewardButton::OnPointerDown(const platform::PointerEventData& e) {
    (void)e;
    // The press is not recorded here; the owner does that through SetPressed.
    if (_pressed || loading || !gameObject()->activeInHierarchy()) return;
    if (!soundName.empty() && soundManager) soundManager->PlaySe(soundName, 0, false, true, 1, 0);
    if (onDown) onDown();
}

}  // namespace tumblix
