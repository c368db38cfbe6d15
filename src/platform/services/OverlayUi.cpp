/*
 * Builds overlay screens in code from game objects and UI components. Canvas makes the root, and
 * the other builders hang children below it, each through Rect, which sets the anchors. Panel and
 * Text add one graphic to such a child, and TextButton combines both. Nothing here keeps track of
 * what was built, so the caller destroys the root.
 */
#include "platform/services/OverlayUi.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"

namespace platform {

GameObject* OverlayUi::Canvas(const std::string& name, int sortingOrder) {
    Scene* scene = Scene::Current();
    if (!scene) return nullptr;
    GameObject* root = scene->CreateObject(name);
    // Qualified because inside the class the plain name Canvas means this method.
    root->AddComponent<platform::Canvas>()->sortingOrder = sortingOrder;
    // Keeps the overlay when another scene loads, so closing it takes an explicit Destroy.
    scene->DontDestroyOnLoad(root);
    return root;
}

GameObject* OverlayUi::Rect(GameObject* parent, const std::string& name, Vec2 anchorMin,
                            Vec2 anchorMax, Vec2 offset, Vec2 size) {
    GameObject* g = parent->CreateChild(name);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = offset;
    rt->sizeDelta = size;
    return g;
}

Image* OverlayUi::Panel(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                        Color color) {
    auto* image = Rect(parent, name, anchorMin, anchorMax)->AddComponent<Image>();
    image->color = color;
    return image;
}

Label* OverlayUi::Text(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                       const std::string& text, int fontSize, Color color) {
    auto* label = Rect(parent, name, anchorMin, anchorMax)->AddComponent<Label>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    // Lets a press on the text reach the button underneath.
    label->raycastTarget = false;
    return label;
}

Button* OverlayUi::TextButton(GameObject* parent, const std::string& name, Vec2 anchorMin,
                              Vec2 anchorMax, const std::string& text, int fontSize,
                              Color background, Color textColor) {
    Image* image = Panel(parent, name, anchorMin, anchorMax, background);
    auto* button = image->gameObject()->AddComponent<Button>();
    button->targetGraphic = image;
    // Anchors from 0 to 1 make the label cover the whole button.
    Text(image->gameObject(), "Text", {0, 0}, {1, 1}, text, fontSize, textColor);
    return button;
}

}  // namespace platform
