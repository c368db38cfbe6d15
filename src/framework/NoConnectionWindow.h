#pragma once
// The overlay shown while the device is offline too often: a dimmed screen, a pulsing
// icon and a localised message, faded in and out.
#include <optional>
#include <string>

#include "platform/core/Component.h"

namespace platform {
class Image;
class Label;
class GameObject;
}  // namespace platform

namespace vantu {

class NoConnectionWindow : public platform::ComponentT<NoConnectionWindow> {
public:
    static constexpr const char* kTypeName = "NoConnectionWindow";

    platform::Image* blackScreen = nullptr;
    platform::Image* icon = nullptr;
    platform::GameObject* frameRoot = nullptr;
    platform::Label* text = nullptr;

    float animGoal = 0, animCurrent = 0;
    int disConnectedFrames = 0, connectedFrames = 0;
    int torrelance = 0;

    void Init(int torrelancePercent);
    void ManualUpdate();
    bool TryShow();
    bool visible() const;
    void Show();
    void Hide() { animGoal = 0; }

    // Version texts like "1.12.3": three numbers in turn.
    static void ExtractVersionNumber(std::optional<int>& major, std::optional<int>& minor,
                                     std::optional<int>& patch, const std::string& text);
    // Reads the first run of digits from `start`; returns the characters consumed.
    static int ExtractNumber(std::optional<int>& number, const std::string& text, int start);

    void Reflect(platform::FieldVisitor& v) override;

private:
    void ApplyAnimation();
};

}  // namespace vantu
