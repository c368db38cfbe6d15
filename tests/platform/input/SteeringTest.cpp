// Keys and game controllers steer through the same touch surface a finger drags, and a
// window that loses focus pauses the game until a tap or key.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/FrameLoop.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/IBeginDragHandler.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IEndDragHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchSurface.h"

using namespace platform;

namespace {

// Stands in for the game's touch area and records what the event system delivers to it, so
// steering is judged from the receiving end. Begin, drag and end callbacks are taken as well as
// down and up, because the tests check both the distance dragged and that the drag is closed.
class Surface : public ComponentT<Surface, TouchSurface>,
                public IPointerDownHandler,
                public IPointerUpHandler,
                public IBeginDragHandler,
                public IDragHandler,
                public IEndDragHandler {
public:
    static constexpr const char* kTypeName = "SteerSurface";
    int downs = 0, ups = 0, ends = 0;
    // The id of each press in order of arrival, which tells the steering pointer from a finger.
    std::vector<int> pointers;
    Vec2 drag;
    void OnPointerDown(const PointerEventData& e) override {
        ++downs;
        pointers.push_back(e.pointerId);
    }
    void OnPointerUp(const PointerEventData&) override { ++ups; }
    void OnBeginDrag(const PointerEventData&) override {}
    // The sum runs on across separate presses, so it can grow well past the width of the screen.
    void OnDrag(const PointerEventData& e) override { drag += e.delta; }
    void OnEndDrag(const PointerEventData&) override { ++ends; }
    // Needed between the cases or phases of one test, since they share the fixture's surface.
    void Clear() {
        downs = ups = ends = 0;
        pointers.clear();
        drag = {};
    }
};

// Puts one full-screen Surface in a canvas and drives Input by hand, with no frame loop, so a test
// decides exactly how many frames pass and how long each one is.
class Steering : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected distances are in pixels of this size: one screen width is 540.
        Screen::SetSize(540, 960);
        Scene::SetCurrent(&scene);
        Input::Reset();
        GameObject* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        surface = Stretch(canvas, "Surface", {0, 0}, {1, 1})->AddComponent<Surface>();
    }
    void TearDown() override {
        // Input and the current scene are static state that outlives the test. The scene itself is
        // a member of the fixture, so the pointer to it has to be dropped before the fixture goes.
        Input::Reset();
        scene.Clear();
        Scene::SetCurrent(nullptr);
    }
    // With sizeDelta at zero the rectangle is exactly the span between its anchors, as fractions
    // of the parent: {0, 0} to {1, 1} fills it.
    GameObject* Stretch(GameObject* parent, const std::string& name, Vec2 min, Vec2 max) {
        GameObject* g = scene.CreateObject(name, parent);
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchorMin = min;
        rt->anchorMax = max;
        rt->sizeDelta = {0, 0};
        return g;
    }
    // BeginFrame must come before SteerFrame in each frame. Only SteerFrame gets dt, so changing
    // dt alters the steering time and not the number of frames.
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) {
            Input::BeginFrame();
            Input::SteerFrame(dt);
        }
    }
    Scene scene;
    Surface* surface = nullptr;
};

// The event is zeroed first so that unused fields are defined. SDL axis values run from -32768 to
// 32767.
SDL_Event PadAxis(SDL_JoystickID pad, Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

TEST_F(Steering, KeysDragTheSurfaceWithTheirOwnPointer) {
    struct Case {
        bool arrowsSteer;
        const char* key;
        int x, y;  // the sign of the drag; 0 0: the key does not steer
    };
    const Case cases[] = {
        {true, "D", 1, 0},      {true, "A", -1, 0},     {true, "W", 0, 1},
        {true, "S", 0, -1},     {true, "Right", 1, 0},  {true, "Left", -1, 0},
        {true, "Up", 0, 1},     {true, "Down", 0, -1},  {false, "D", 1, 0},
        {false, "W", 0, 1},     {false, "Right", 0, 0}, {false, "Up", 0, 0},
        {false, "Space", 0, 0},
    };
    // Half a pixel either way still counts as no movement, so rounding on the idle axis cannot
    // fail a case: 0.3 gives 0 and -7 gives -1.
    auto sign = [](float v) { return v > 0.5f ? 1 : v < -0.5f ? -1 : 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.arrowsSteer ? " arrows steer" : " --dev"));
        // Input is static and the surface is shared, so a key or count left from the last case
        // would leak into this one.
        Input::Reset();
        surface->Clear();
        Input::Steering s;
        s.arrowsSteer = c.arrowsSteer;
        Input::SetSteering(s);
        Input::InjectKey(c.key, true);
        Frames(10);
        EXPECT_EQ(sign(surface->drag.x), c.x);
        EXPECT_EQ(sign(surface->drag.y), c.y);
        const bool steers = c.x != 0 || c.y != 0;
        EXPECT_EQ(surface->downs, steers ? 1 : 0);
        if (steers) {
            EXPECT_EQ(surface->pointers[0], Input::kSteerPointer);
        }
        // Letting go lifts the pointer and ends the drag, as a finger would.
        Input::InjectKey(c.key, false);
        // The release is only seen when a frame runs, so the lift is checked after one more.
        Frames(1);
        EXPECT_EQ(surface->ups, surface->downs);
        EXPECT_EQ(surface->ends, steers ? 1 : 0);
        EXPECT_FALSE(EventSystem::IsPointerDown(Input::kSteerPointer));
    }
}

TEST_F(Steering, SidewaysIsASpeedAndUpIsAStepPerFrame) {
    Input::InjectKey("D", true);
    // The press frame does not move, and the first move is under the drag threshold, as
    // with a finger.
    Frames(32);
    // Of the 32 frames 30 move the drag: 30 / 60 s at 0.8 screen widths a second is 0.4 * 540 =
    // 216 pixels.
    EXPECT_NEAR(surface->drag.x, 0.5f * 0.8f * 540, 0.5f);
    Input::InjectKey("D", false);
    // The frame lifts the pointer before the counters are cleared, so W starts with a new press
    // and a sum of zero.
    Frames(1);
    surface->Clear();
    Input::InjectKey("W", true);
    // Again two frames do not count, leaving 20 steps of 540 / 60 = 9 pixels, 180 in all. Frames
    // here last twice as long as before, so a speed per second would not give the same step per
    // frame.
    Frames(22, 1.0f / 30.0f);
    // Speeding up does not depend on the frame rate: the game reads a drag per frame.
    EXPECT_NEAR(surface->drag.y, 20 * 540 / 60.0f, 0.5f);
}

TEST_F(Steering, AHeldKeyIsPressedAgainAFrameAfterItLiftsAtTheScreensEdge) {
    Input::InjectKey("A", true);
    float leftMost = 1e9f;
    // The hook holds references to locals of this test, so it has to be removed before they go out
    // of scope.
    int hook = EventSystem::AddHook([&](PointerEventType, const PointerEventData& e) {
        if (e.pointerId == Input::kSteerPointer) leftMost = std::min(leftMost, e.position.x);
    });
    int framesUp = 0;
    for (int i = 0; i < 300; ++i) {  // five seconds at 0.8 screen widths a second
        Frames(1);
        // Adds one for each frame that ends with the pointer up. The key is held to the end, so
        // such frames lie only between two presses: five presses leave four.
        framesUp += !EventSystem::IsPointerDown(Input::kSteerPointer);
    }
    EventSystem::RemoveHook(hook);
    EXPECT_GE(leftMost, 540 * 0.03f);
    EXPECT_GT(surface->downs, 3);
    // Each lift shows in a frame of its own: a per-frame recording sees an up and a down,
    // not a jump back across the screen.
    EXPECT_EQ(framesUp, surface->downs - 1);
    // Five seconds at full speed would be 4 widths. The bound of 3 leaves room for the frames lost
    // to lifting, pressing and the drag threshold.
    EXPECT_LT(surface->drag.x, -3.0f * 540);
}

TEST_F(Steering, NothingIsPressedWhereAButtonWouldTakeIt) {
    // A dialog's buttons over both pressing points: a key must not click them.
    GameObject* canvas = scene.CreateObject("Dialog");
    canvas->AddComponent<Canvas>()->sortingOrder = 5;
    // Full width and from 20 to 60 percent of the height, on a canvas sorted in front of the
    // surface's own.
    GameObject* b = Stretch(canvas, "Button", {0.0f, 0.2f}, {1.0f, 0.6f});
    b->AddComponent<Image>();
    int clicks = 0;
    b->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Input::InjectKey("D", true);
    Frames(3);
    Input::InjectKey("D", false);
    Frames(1);
    EXPECT_EQ(clicks, 0);
    // The surface must not get the press either: a blocked key presses nothing at all, rather than
    // reaching through the dialog.
    EXPECT_EQ(surface->downs, 0);
    // Once the dialog is gone the key steers again.
    canvas->SetActive(false);
    Input::InjectKey("D", true);
    Frames(3);
    EXPECT_EQ(surface->downs, 1);
}

TEST_F(Steering, PadStickAndTriggersSteerPastTheDeadZoneUntilUnplugged) {
    const SDL_JoystickID pad = 3;
    // About 12 percent of full travel, which has to stay inside the dead zone.
    Input::ProcessEvent(PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 4000));  // resting slack
    Frames(5);
    EXPECT_EQ(surface->downs, 0);
    Input::ProcessEvent(PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768));
    Frames(10);
    // Eight of the ten frames move the drag by 0.8 * 540 / 60 = 7.2 pixels, 57.6 in all, just past
    // the 54 asked for.
    EXPECT_LT(surface->drag.x, -0.1f * 540);
    EXPECT_NEAR(Input::SteerAxis().x, -1.0f, 1e-4f);
    // Centring the stick first leaves the trigger as the only input. No frame runs before the
    // checks, because SteerAxis follows the events directly.
    Input::ProcessEvent(PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0));
    Input::ProcessEvent(PadAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
    EXPECT_EQ(Input::SteerAxis().x, 0.0f);
    EXPECT_NEAR(Input::SteerAxis().y, -1.0f, 1e-4f);  // the left trigger brakes
    // Both triggers fully pressed cancel out: 1 - 1 = 0.
    Input::ProcessEvent(PadAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    EXPECT_EQ(Input::SteerAxis().y, 0.0f);
    // Unplugged with the trigger held: the pad is forgotten and the pointer lifted.
    Input::ProcessEvent(PadAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0));
    // With the right trigger released the left one steers alone, and these frames put the pointer
    // down so that unplugging has something to lift.
    Frames(2);
    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    gone.cdevice.which = pad;
    Input::ProcessEvent(gone);
    EXPECT_EQ(Input::SteerAxis(), (Vec2{0, 0}));
    Frames(1);
    EXPECT_FALSE(EventSystem::IsPointerDown(Input::kSteerPointer));
    EXPECT_EQ(surface->ups, surface->downs);
}

// ---- the pause -------------------------------------------------------------------------

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event Key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
}

// Feeds SDL events straight to a window and keeps two records: the types of the events it passes
// on to its sink, and each pause change it reports.
class FocusPause : public ::testing::Test {
protected:
    void SetUp() override {
        window = Window::Create(540, 960, "test", true);
        window->SetEventSink([this](const SDL_Event& e) { passed.push_back(e.type); });
        window->SetPauseCallback([this](bool p) { notified.push_back(p); });
    }
    std::unique_ptr<Window> window;
    std::vector<Uint32> passed;
    std::vector<bool> notified;
};

TEST_F(FocusPause, LosingFocusPausesUntilAPressThatGoesNoFurther) {
    window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(window->paused());
    window->HandleEvent(Key(SDLK_d));  // still away: no resume
    window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(window->paused());  // back, but waiting for the player
    // Coming back sends no notice of its own, since the pause has not changed.
    EXPECT_EQ(notified, (std::vector<bool>{true}));

    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    window->HandleEvent(click);
    EXPECT_FALSE(window->paused());
    EXPECT_EQ(notified, (std::vector<bool>{true, false}));
    // Looks for the press types instead of an empty list, because window events may have been
    // passed on. Neither the key sent while away nor the click that resumed may show up.
    for (Uint32 t : passed) {
        EXPECT_NE(t, Uint32(SDL_MOUSEBUTTONDOWN));
        EXPECT_NE(t, Uint32(SDL_KEYDOWN));
    }
    window->HandleEvent(Key(SDLK_d));  // playing again: keys reach the game
    EXPECT_EQ(passed.back(), Uint32(SDL_KEYDOWN));
}

TEST_F(FocusPause, AMinimisedWindowOrHiddenPageResumesOnAKeyOrPadButtonOnceBack) {
    // One way of leaving, the matching way back, and the type of press that should resume.
    struct Case {
        std::function<void(Window&)> away, back;
        Uint32 press;
    };
    const Case cases[] = {
        {[](Window& w) { w.HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED)); },
         [](Window& w) { w.HandleEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED)); }, SDL_KEYDOWN},
        {[](Window& w) { w.SetHidden(true); }, [](Window& w) { w.SetHidden(false); },
         SDL_CONTROLLERBUTTONDOWN},
        {[](Window& w) { w.SetHidden(true); }, [](Window& w) { w.SetHidden(false); },
         SDL_FINGERDOWN},
    };
    for (const Case& c : cases) {
        // Each case gets a new window, so no pause carries over. The new window has no event sink,
        // so only the pause is checked here.
        window = Window::Create(540, 960, "test", true);
        window->SetPauseCallback([this](bool p) { notified.push_back(p); });
        notified.clear();
        c.away(*window);
        SDL_Event press{};
        press.type = c.press;
        // The same press is sent twice: while away it must do nothing, and once back it must
        // resume.
        window->HandleEvent(press);
        EXPECT_TRUE(window->paused());
        c.back(*window);
        EXPECT_TRUE(window->paused());
        window->HandleEvent(press);
        EXPECT_FALSE(window->paused());
        EXPECT_EQ(notified, (std::vector<bool>{true, false}));
    }
}

TEST_F(FocusPause, WithoutHoldingComingBackResumesAtOnceAndPressesGoThrough) {
    // Turns off the wait for a press that the other tests rely on.
    window->SetHoldPause(false);
    window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(window->paused());
    window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(window->paused());
    EXPECT_EQ(notified, (std::vector<bool>{true, false}));
    window->HandleEvent(Key(SDLK_d));
    EXPECT_EQ(passed.back(), Uint32(SDL_KEYDOWN));
}

TEST(PausedTime, NoGameTimeNorFixedStepsPassWhateverTheScale) {
    Time::Reset();
    Scene scene;
    FrameLoop loop(scene);
    Time::setTimeScale(0.5f);
    Time::SetPaused(true);
    Time::setTimeScale(3);  // the game may set it meanwhile, and read back what it set
    EXPECT_EQ(Time::timeScale(), 3.0f);
    // RunFrame returns the number of fixed steps it ran. The real 0.1 s still shows as unscaled
    // time, while game time stands still.
    EXPECT_EQ(loop.RunFrame(0.1f), 0);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    Time::SetPaused(false);
    // The scale set during the pause takes effect now: 0.1 s * 3 = 0.3 s. The paused frame left
    // nothing behind, or there would be more than 15 steps.
    EXPECT_EQ(loop.RunFrame(0.1f), 15);  // 0.3 s of game time in 0.02 s steps
    Time::Reset();
    EXPECT_FALSE(Time::paused());
    // The scene is a local, so nothing static may still point to it after the test.
    Scene::SetCurrent(nullptr);
}

}  // namespace
