#pragma once
// Small builders for the stand-ins' own screens (the placeholder ad, the banner, the
// review dialog, the mediation debugger): a canvas above the game and plain widgets.
#include <string>

#include "platform/core/Math.h"

namespace platform {

class GameObject;
class Button;
class Image;
class Label;

class OverlayUi {
public:
    // A root object with a canvas drawn over the game (null without a current scene).
    static GameObject* Canvas(const std::string& name, int sortingOrder);
    // A child stretched between anchors (0..1 of the parent), inset by `inset` units.
    static GameObject* Rect(GameObject* parent, const std::string& name, Vec2 anchorMin,
                            Vec2 anchorMax, Vec2 offset = {0, 0}, Vec2 size = {0, 0});
    static Image* Panel(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                        Color color);
    static Label* Text(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                       const std::string& text, int fontSize, Color color = {1, 1, 1, 1});
    static Button* TextButton(GameObject* parent, const std::string& name, Vec2 anchorMin,
                              Vec2 anchorMax, const std::string& text, int fontSize,
                              Color background, Color textColor);
};

}  // namespace platform
