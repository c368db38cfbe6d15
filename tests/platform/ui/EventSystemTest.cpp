/*
 * Feeds pointer presses, moves and releases into the static EventSystem and checks which interface
 * objects react. The fixture builds a scene with one canvas, and Rect places children on it whose
 * images take part in hit testing. A position is resolved to the frontmost target, and the event
 * goes to a handler there or on a parent, while hooks watch what passes through. Press state and
 * the current scene are global, so TearDown resets both.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Screen.h"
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
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TouchSurface.h"

using namespace platform;

namespace {

// Records every event it receives, like the game's touch surface does.
class Recorder : public ComponentT<Recorder, TouchSurface>,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    static constexpr const char* kTypeName = "Recorder";
    std::vector<std::string> log;
    // Adds up the deltas, which shows whether movement was lost or counted twice between drag
    // events.
    Vec2 dragSum;
    void OnPointerDown(const PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(const PointerEventData&) override { log.push_back("up"); }
    void OnBeginDrag(const PointerEventData&) override { log.push_back("begin"); }
    void OnDrag(const PointerEventData& e) override {
        log.push_back("drag");
        dragSum += e.delta;
    }
    void OnEndDrag(const PointerEventData&) override { log.push_back("end"); }
};

class Ui : public ::testing::Test {
protected:
    void SetUp() override {
        // At this size one canvas unit is one screen pixel, so the tests use the same numbers for
        // rectangles and for pointer positions.
        Screen::SetSize(1080, 1920);
        // The event calls take no scene argument; they work on the current one.
        Scene::SetCurrent(&scene);
        canvasObj = scene.CreateObject("Canvas");
        canvasObj->AddComponent<Canvas>();
    }
    void TearDown() override {
        // Presses are dropped while the objects they were made on still exist, and the current
        // scene is unset before the fixture's own scene is destroyed.
        EventSystem::CancelAll();
        scene.Clear();
        Scene::SetCurrent(nullptr);
    }
    // A child rectangle placed by its centre and size in canvas units.
    GameObject* Rect(const std::string& name, Vec2 center, Vec2 size,
                     GameObject* parent = nullptr) {
        auto* g = scene.CreateObject(name, parent ? parent : canvasObj);
        auto* rt = g->AddComponent<RectTransform>();
        // With both anchors on the parent's lower left corner the position is a plain offset from
        // that corner and sizeDelta is the full size.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return g;
    }
    Scene scene;
    GameObject* canvasObj = nullptr;
};

TEST_F(Ui, CanvasScalesReferenceResolutionToTheScreen) {
    auto* canvas = canvasObj->GetComponent<Canvas>();
    Screen::SetSize(540, 960);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    auto* g = Rect("Box", {540, 960}, {200, 100});
    Vec2 c[4];
    g->GetComponent<RectTransform>()->GetScreenCorners(c);
    // At half scale the centre (540, 960) becomes (270, 480) and the size 100 by 50, so x runs
    // from 220 to 320 and y from 455 to 505. c[0] is the lowest corner and c[2] the one opposite.
    EXPECT_FLOAT_EQ(c[0].x, 220);
    EXPECT_FLOAT_EQ(c[0].y, 455);
    EXPECT_FLOAT_EQ(c[2].x, 320);
    EXPECT_FLOAT_EQ(c[2].y, 505);
    // Stretching anchors follow the parent's whole rectangle.
    auto* rt = g->GetComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->anchoredPosition = {0, 0};
    // With stretched anchors sizeDelta is added to the parent's size, so zero means exactly as
    // large as the parent.
    rt->sizeDelta = {0, 0};
    rt->GetScreenCorners(c);
    EXPECT_FLOAT_EQ(c[2].x, 540);
    EXPECT_FLOAT_EQ(c[2].y, 960);
}

TEST_F(Ui, HitTestingTakesTheLastDrawnAndSkipsNonTargetsAndInactive) {
    auto* back = Rect("Back", {500, 500}, {400, 400});
    back->AddComponent<Image>();
    auto* front = Rect("Front", {500, 500}, {200, 200});
    auto* frontImage = front->AddComponent<Image>();
    EXPECT_EQ(EventSystem::Raycast({500, 500})->gameObject(), front);
    // Back covers 300 to 700 and front 400 to 600, so 350 lies on back alone.
    EXPECT_EQ(EventSystem::Raycast({350, 350})->gameObject(), back);
    EXPECT_EQ(EventSystem::Raycast({50, 50}), nullptr);
    frontImage->raycastTarget = false;
    EXPECT_EQ(EventSystem::Raycast({500, 500})->gameObject(), back);
    frontImage->raycastTarget = true;
    front->SetActive(false);
    EXPECT_EQ(EventSystem::Raycast({500, 500})->gameObject(), back);
    front->SetActive(true);
    // A later canvas with a higher order draws on top of everything in this one.
    auto* top = scene.CreateObject("Top");
    top->AddComponent<Canvas>()->sortingOrder = 5;
    auto* cover = Rect("Cover", {500, 500}, {50, 50}, top);
    cover->AddComponent<Image>();
    // As the first sibling, Top would be drawn before the other canvas by hierarchy order; its
    // sorting order alone puts it in front.
    top->SetSiblingIndex(0);
    EXPECT_EQ(EventSystem::Raycast({500, 500})->gameObject(), cover);
}

TEST_F(Ui, ClickGoesToTheButtonUnderTheReleaseAndBubblesFromChildren) {
    auto* b = Rect("Button", {300, 300}, {200, 100});
    b->AddComponent<Image>();
    auto* button = b->AddComponent<Button>();
    auto* icon = Rect("Icon", {100, 50}, {40, 40}, b);
    icon->AddComponent<Image>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    EventSystem::PointerDown(0, {300, 300});
    // A release a few pixels away from the press still counts as a click.
    EventSystem::PointerUp(0, {302, 301});
    EXPECT_EQ(clicks, 1);
    // Press on the child icon: the button above it takes the click.
    Vec2 iconCentre{300 - 100 + 100, 300 - 50 + 50};
    // The button's lower left corner is (200, 250), and the icon's offset of (100, 50) from it
    // gives (300, 300).
    EventSystem::PointerDown(0, iconCentre);
    EventSystem::PointerUp(0, iconCentre);
    EXPECT_EQ(clicks, 2);
    // Released elsewhere: no click.
    EventSystem::PointerDown(0, {300, 300});
    // Nothing lies under this release, so the press on the button comes to nothing.
    EventSystem::PointerUp(0, {900, 900});
    EXPECT_EQ(clicks, 2);
    button->interactable = false;
    EventSystem::PointerDown(0, {300, 300});
    EventSystem::PointerUp(0, {300, 300});
    EXPECT_EQ(clicks, 2);
}

TEST_F(Ui, InvisibleTouchSurfaceReceivesPressAndDrags) {
    // It has no Image; deriving from TouchSurface is what lets the recorder be hit.
    auto* surfaceObj = scene.CreateObject("Touch", canvasObj);
    auto* rt = surfaceObj->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* rec = surfaceObj->AddComponent<Recorder>();
    std::vector<PointerEventType> hooked;
    int hook = EventSystem::AddHook(
        [&](PointerEventType t, const PointerEventData&) { hooked.push_back(t); });

    EventSystem::PointerDown(3, {100, 100});
    EventSystem::PointerMove(3, {104, 100});  // below the drag threshold
    EventSystem::PointerMove(3, {130, 100});
    EventSystem::PointerMove(3, {180, 110});
    EventSystem::PointerUp(3, {180, 110});
    EventSystem::RemoveHook(hook);

    // The release is reported before the end of the drag. The move of 4 pixels leaves no entry,
    // and the one that crosses the threshold gives both a begin and its first drag.
    std::vector<std::string> want = {"down", "begin", "drag", "drag", "up", "end"};
    EXPECT_EQ(rec->log, want);
    // The drags bring 130 - 104 = 26 and 180 - 130 = 50. The first 4 pixels, moved below the
    // threshold, are not part of the sum.
    EXPECT_FLOAT_EQ(rec->dragSum.x, 76);  // every pixel since the previous drag event
    EXPECT_FLOAT_EQ(rec->dragSum.y, 10);
    // Nothing is drawn for it.
    std::vector<Renderer::ScreenQuad> quads;
    Canvas::CollectOverlay(scene, quads);
    EXPECT_TRUE(quads.empty());
    // The hook saw the raw and the delivered events.
    EXPECT_EQ(std::count(hooked.begin(), hooked.end(), PointerEventType::Drag), 2);
    // The press is seen twice, raw and delivered. The three moves are seen raw, and what is
    // delivered for them shows up as Drag.
    EXPECT_EQ(std::count(hooked.begin(), hooked.end(), PointerEventType::Down), 2);
    EXPECT_EQ(std::count(hooked.begin(), hooked.end(), PointerEventType::Move), 3);
}

TEST_F(Ui, HooksSeeEventsNobodyHandles) {
    int downs = 0;
    int hook = EventSystem::AddHook([&](PointerEventType t, const PointerEventData& e) {
        if (t == PointerEventType::Down && !e.target) ++downs;
    });
    // Nothing has been placed on the canvas, so the press has no target and reaches the hook once.
    EventSystem::PointerDown(1, {10, 10});
    EventSystem::PointerUp(1, {10, 10});
    EventSystem::RemoveHook(hook);
    EXPECT_EQ(downs, 1);
}

TEST_F(Ui, SliderClampsAndFollowsThePointer) {
    auto* s = Rect("Slider", {540, 500}, {1000, 60});
    s->AddComponent<Image>();
    auto* slider = s->AddComponent<Slider>();
    auto* fill = Rect("Fill", {0, 0}, {0, 0}, s)->GetComponent<RectTransform>();
    slider->fillRect = fill;
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    struct Case {
        float in, out;
    } cases[] = {{0.25f, 0.25f}, {1.5f, 1}, {-3, 0}, {std::nanf(""), 0}, {1, 1}};
    for (auto c : cases) {
        // Values are clamped to the range 0 to 1, and NaN ends up as 0.
        slider->SetValue(c.in);
        EXPECT_FLOAT_EQ(slider->value(), c.out) << c.in;
    }
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 1);
    // The slider spans 40 to 1040, so 290 is 250 of 1000 units in.
    EventSystem::PointerDown(0, {290, 500});  // a quarter across
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
    // The pointer has left the rectangle, but the slider that was pressed keeps following it until
    // the release.
    EventSystem::PointerMove(0, {2000, 500});  // dragged past the end
    EXPECT_FLOAT_EQ(slider->value(), 1);
    EventSystem::PointerUp(0, {2000, 500});
    // Listeners hear about changes only: 0.25, 1, 0 and 1 from the table, where NaN leaves the
    // value at 0 and is silent, then 0.25 and 1 from the pointer.
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(Ui, ToggleFlipsOnClickAndShowsItsCheckmark) {
    auto* t = Rect("Toggle", {200, 200}, {100, 100});
    t->AddComponent<Image>();
    auto* check = Rect("Check", {50, 50}, {60, 60}, t)->AddComponent<Image>();
    // Taken out of hit testing, so that the press lands on the toggle's own image.
    check->raycastTarget = false;
    auto* toggle = t->AddComponent<Toggle>();
    toggle->graphic = check;
    toggle->SetIsOnWithoutNotify(true);
    std::vector<bool> seen;
    toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    for (int i = 0; i < 2; ++i) {
        EventSystem::PointerDown(0, {200, 200});
        EventSystem::PointerUp(0, {200, 200});
    }
    // It starts switched on, so the first click turns it off and the second on again, which leaves
    // the checkmark visible.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(check->enabled());
}

}  // namespace
