/*
 * Feeds hand-made SDL events and injected input into the input layer and checks what comes out on
 * three sides: pointer events seen through an event-system hook, the polled key and touch state,
 * and a listener that hears events in order. The state is static, so the fixture resets it before
 * and after each test. The 100 by 200 screen gives the two axes different sizes, so swapped or
 * unflipped coordinates show up.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"

using namespace platform;

namespace {

class InputEvents : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(100, 200);
        Input::Reset();
        hook = EventSystem::AddHook([this](PointerEventType t, const PointerEventData& e) {
            // Other pointer event types are left out, so the tests can count exact numbers of
            // events.
            if (t == PointerEventType::Down || t == PointerEventType::Up ||
                t == PointerEventType::Move)
                seen.push_back({t, e.pointerId, e.position});
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        EventSystem::RemoveHook(hook);
        Input::Reset();
    }
    struct Seen {
        PointerEventType type;
        int id;
        Vec2 pos;
    };
    std::vector<Seen> seen;
    int hook = 0;
};

SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    // Motion and button events use different members of SDL's event union, so the fields must be
    // written through the one that fits the type.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
    }
    return e;
}

// Finger coordinates are fractions of the window with y running down, unlike the mouse's pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID f, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = f;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST_F(InputEvents, MouseIsOneFingerWithYFlippedToBottomLeft) {
    Input::ProcessEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    Input::ProcessEvent(Mouse(SDL_MOUSEMOTION, 30, 20));
    Input::ProcessEvent(Mouse(SDL_MOUSEBUTTONUP, 30, 20));
    // A touch's mouse copy is ignored.
    Input::ProcessEvent(Mouse(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_TOUCH_MOUSEID));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, PointerEventType::Down);
    EXPECT_EQ(seen[0].id, 0);
    // y is measured from the bottom: 200 - 20 = 180.
    EXPECT_EQ(seen[0].pos, (Vec2{10, 180}));
    EXPECT_EQ(seen[2].type, PointerEventType::Up);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputEvents, TouchFingersAreSeparatePointersReusingFreedIds) {
    Input::ProcessEvent(Finger(SDL_FINGERDOWN, 1001, 0.5f, 0.25f));
    Input::ProcessEvent(Finger(SDL_FINGERDOWN, 1002, 0.1f, 0.1f));
    EXPECT_EQ(Input::touchCount(), 2);
    Input::ProcessEvent(Finger(SDL_FINGERUP, 1001, 0.5f, 0.25f));
    Input::ProcessEvent(Finger(SDL_FINGERDOWN, 1003, 0.9f, 0.9f));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].id, 1);
    // 0.5 * 100 = 50 across and 200 - 0.25 * 200 = 150 up.
    EXPECT_EQ(seen[0].pos, (Vec2{50, 150}));
    EXPECT_EQ(seen[1].id, 2);
    // Finger 1003 takes over pointer 1, freed when 1001 was lifted; id 0 belongs to the mouse.
    EXPECT_EQ(seen[3].id, 1);
    // Motion of a finger never seen going down is dropped.
    Input::ProcessEvent(Finger(SDL_FINGERMOTION, 999, 0.3f, 0.3f));
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(InputEvents, KeyEdgesLastOneFrameAndFocusLossReleasesEverything) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_F1;
    Input::ProcessEvent(down);
    EXPECT_TRUE(Input::GetKeyDown("F1"));
    // Key names match whatever their case.
    EXPECT_TRUE(Input::GetKey("f1"));
    // A new frame clears the key's down edge, but the key itself is still held.
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown("F1"));
    EXPECT_TRUE(Input::GetKey("F1"));
    Input::ProcessEvent(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Input::ProcessEvent(focus);
    EXPECT_FALSE(Input::GetKey("F1"));
    // The forced release leaves an up edge just as a real one would, so code waiting for the key
    // to rise still sees it.
    EXPECT_TRUE(Input::GetKeyUp("F1"));
    EXPECT_EQ(Input::touchCount(), 0);
    // Pointer 1 is the finger put down above; the event system has to be told of its release too.
    EXPECT_FALSE(EventSystem::IsPointerDown(1));
}

TEST_F(InputEvents, AListenerSeesEveryEventInOrderEvenWithinOneFrame) {
    std::vector<Input::Event> heard;
    Input::SetListener([&](const Input::Event& e) { heard.push_back(e); });
    Input::ProcessEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    Input::ProcessEvent(Mouse(SDL_MOUSEBUTTONUP, 10, 20));
    Input::InjectPointerDown(2, {5, 6});
    Input::InjectKey("Space", true);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Input::ProcessEvent(focus);
    // An empty listener ends the listening, so the press of pointer 3 must not add a sixth event.
    Input::SetListener({});
    Input::InjectPointerDown(3, {1, 1});
    using K = Input::Event::Kind;
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[0].kind, K::PointerDown);
    EXPECT_EQ(heard[0].position, (Vec2{10, 180}));
    EXPECT_EQ(heard[1].kind, K::PointerUp);
    EXPECT_EQ(heard[2].kind, K::PointerDown);
    EXPECT_EQ(heard[2].pointerId, 2);
    EXPECT_EQ(heard[3].kind, K::Key);
    EXPECT_EQ(heard[3].key, "Space");
    EXPECT_TRUE(heard[3].down);
    // The focus loss lets go of the pointer and the key as one event.
    EXPECT_EQ(heard[4].kind, K::CancelAll);
    EXPECT_FALSE(EventSystem::IsPointerDown(2));
    EXPECT_FALSE(Input::GetKey("Space"));
}

}  // namespace
