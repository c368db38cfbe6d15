/*
 * Feeds pointer events straight into InputHandlerRect and checks what each ManualUpdate publishes.
 * Events only collect between updates; an update turns them into one frame's drag, edge flags and
 * held state, and the next one clears the drag and the edges.
 */
#include <gtest/gtest.h>

#include "game/InputHandlerRect.h"
#include "platform/core/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"

using namespace platform;
using tumblix::InputHandlerRect;

namespace {

void Drag(InputHandlerRect& h, float dx) {
    PointerEventData e;
    e.delta = {dx, 0};
    h.OnDrag(e);
}

TEST(InputHandlerRect, DragsAddUpInUnitsOfTheShorterSide) {
    for (auto size : {std::pair{1080, 1920}, std::pair{1920, 1080}}) {
        Screen::SetSize(size.first, size.second);
        InputHandlerRect h;
        Drag(h, 30);
        Drag(h, 50);
        h.ManualUpdate(0.016f);
        // 30 + 50 = 80 pixels over the shorter side, 1080 in both orientations, so about 0.074.
        EXPECT_NEAR(h.VminNormalizedDragDelta.x, 80.0f / 1080, 1e-6f);
        EXPECT_FLOAT_EQ(h.DeltaTime, 0.016f);
        h.ManualUpdate(0.016f);
        EXPECT_FLOAT_EQ(h.VminNormalizedDragDelta.x, 0);
    }
}

// Down and up arrive before the same update, and neither may be lost.
TEST(InputHandlerRect, TapBetweenFramesSetsBothEdgesAndHolds) {
    InputHandlerRect h;
    PointerEventData e;
    h.OnPointerDown(e);
    h.OnPointerUp(e);
    h.OnBeginDrag(e);
    h.ManualUpdate(0.02f);
    EXPECT_TRUE(h.JustDown && h.JustUp && h.Down && h.JustDragBegin);
    h.ManualUpdate(0.02f);
    EXPECT_FALSE(h.JustDown || h.JustUp || h.JustDragBegin || h.JustDragEnd);
    EXPECT_TRUE(h.Down);  // until the next pointer-up
    h.OnPointerUp(e);
    h.ManualUpdate(0.02f);
    EXPECT_FALSE(h.Down);
}

TEST(InputHandlerRect, DrawsNothing) {
    GameObject g("Touch");
    g.AddComponent<RectTransform>();
    auto* h = g.AddComponent<InputHandlerRect>();
    // Two quads go in and two must remain: nothing added, nothing cleared.
    std::vector<Renderer::ScreenQuad> quads(2);
    h->OnPopulateMesh(quads);
    EXPECT_EQ(quads.size(), 2u);
}

}  // namespace
