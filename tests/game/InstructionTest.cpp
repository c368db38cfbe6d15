/*
 * Steps the finger hint by hand and checks its place, alpha and clock. Show resets the time and
 * puts the finger at its start, ManualUpdate advances it only while the hint is visible, and Hide
 * freezes it.
 */
#include <gtest/gtest.h>

#include "game/Instruction.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace platform;
using tumblix::Instruction;

namespace {

// A hint moving 400 units to the right in 2 seconds. It begins inactive, so a test must call Show
// first.
struct Hint {
    GameObject root{"Hint"};
    Instruction* hint;
    RectTransform* finger;
    Image* image;

    Hint() {
        hint = root.AddComponent<Instruction>();
        GameObject* f = root.CreateChild("Finger");
        finger = f->AddComponent<RectTransform>();
        image = f->AddComponent<Image>();
        image->color = {0.9f, 0.8f, 0.7f, 1};
        hint->root = &root;
        hint->fingerImage = image;
        hint->start = {0, -100};
        hint->end = {400, -100};
        hint->moveDuration = 2;
        root.SetActive(false);
    }
};

}  // namespace

TEST(InstructionTest, TheFingerEasesOutFadesAndStartsOverEachPeriod) {
    Hint h;
    h.hint->Show();
    EXPECT_TRUE(h.hint->Visible());
    EXPECT_EQ(h.finger->anchoredPosition, (Vec2{0, -100}));
    EXPECT_EQ(h.image->color.w, 1);

    h.hint->ManualUpdate(0.268f);  // 1 - (1 - 0.134)^2 = 0.25
    // A quarter of the eased way is 400 * 0.25 = 100, and alpha is 1 - 0.25 = 0.75.
    EXPECT_NEAR(h.finger->anchoredPosition.x, 100, 0.1f);
    EXPECT_NEAR(h.image->color.w, 0.75f, 1e-3f);
    EXPECT_EQ(h.image->color.x, 0.9f);  // only alpha changes

    h.hint->ManualUpdate(2 - 0.268f);  // a whole period: back at the start, opaque
    EXPECT_NEAR(h.finger->anchoredPosition.x, 0, 1e-3f);
    EXPECT_NEAR(h.image->color.w, 1, 1e-5f);
}

TEST(InstructionTest, AHiddenHintDoesNotMoveAndShowRestartsIt) {
    Hint h;
    h.hint->Show();
    // Half a period in, the finger is well away from its start, so both a stray move and a missing
    // restart would show.
    h.hint->ManualUpdate(1);
    h.hint->Hide();
    EXPECT_FALSE(h.hint->Visible());
    const Vec2 at = h.finger->anchoredPosition;
    h.hint->ManualUpdate(0.5f);
    EXPECT_EQ(h.finger->anchoredPosition, at);
    EXPECT_EQ(h.hint->time, 1);

    h.hint->Show();
    EXPECT_EQ(h.hint->time, 0);
    EXPECT_EQ(h.finger->anchoredPosition, (Vec2{0, -100}));
}
