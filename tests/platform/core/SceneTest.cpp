/*
 * Exercises the object tree and the frame loop that drives it: component life cycle, look-ups,
 * cloning, transforms, scene loads, fixed steps and update order. Two small components make the
 * engine's calls visible: one appends its life-cycle calls to a shared list, the other counts its
 * steps and logs its object's name. Destruction takes two stages, a mark and a later flush, and
 * tests look at the state between them. The last test compares the scene's cached lists with fresh
 * walks after each change it makes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/FrameLoop.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

using namespace platform;

namespace {

// Shared by all probes, so the order of calls across objects shows in one list. SetUp empties it,
// because it outlives each test's scene.
std::vector<std::string> g_events;

class Probe : public ComponentT<Probe> {
public:
    static constexpr const char* kTypeName = "Probe";
    std::string label = "p";
    GameObject* target = nullptr;
    Probe* peer = nullptr;
    // The clone test expects both pointers named here to follow the copy when they point inside
    // it.
    void Reflect(FieldVisitor& v) override {
        v("label", label);
        v("target", target);
        v("peer", peer);
    }
    void Awake() override { g_events.push_back(label + ":awake"); }
    void OnEnable() override { g_events.push_back(label + ":enable"); }
    void OnDisable() override { g_events.push_back(label + ":disable"); }
    void OnDestroy() override { g_events.push_back(label + ":destroy"); }
};

class Stepper : public ComponentT<Stepper> {
public:
    static constexpr const char* kTypeName = "Stepper";
    int order = 0;
    int fixedSteps = 0, updates = 0;
    // Borrowed from the test, which must keep the vector alive while frames run; null turns
    // logging off.
    std::vector<std::string>* log = nullptr;
    int UpdateOrder() const override { return order; }
    void FixedUpdate() override { ++fixedSteps; }
    void Update() override {
        ++updates;
        if (log) log->push_back(gameObject()->name);
    }
};

// The label is set before the component is attached, because on an active object AddComponent
// calls Awake and OnEnable at once and both write the label.
Probe* AddProbe(GameObject* g, const std::string& label) {
    auto p = std::make_unique<Probe>();
    p->label = label;
    return static_cast<Probe*>(g->AddComponent(std::move(p)));
}

class SceneTest : public ::testing::Test {
protected:
    // Time is static, so a time scale set by one test would otherwise carry over into the next.
    void SetUp() override {
        g_events.clear();
        Time::Reset();
        Time::setTimeScale(1);
    }
    Scene scene;
};

TEST_F(SceneTest, LifecycleFollowsActivityAndEndOfFrameDestruction) {
    GameObject* root = scene.CreateObject("root");
    GameObject* child = root->CreateChild("child");
    AddProbe(child, "c");
    EXPECT_EQ(g_events, (std::vector<std::string>{"c:awake", "c:enable"}));

    g_events.clear();
    // Switching the parent off disables the child's component, yet the child's own flag stays on.
    // That is why switching the parent on again is enough to enable it, with no second Awake.
    root->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    root->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"c:disable", "c:enable"}));

    g_events.clear();
    int id = child->id();
    scene.Destroy(root);
    // Still there until the frame ends.
    EXPECT_EQ(GameObject::FindById(id), child);
    // Marking the root marks its descendants too, although they can still be found by id.
    EXPECT_TRUE(child->destroyed());
    scene.FlushDestroyed();
    EXPECT_EQ(GameObject::FindById(id), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"c:disable", "c:destroy"}));
    EXPECT_TRUE(scene.roots().empty());
}

TEST_F(SceneTest, InactiveComponentsAreNotAwokenUntilActivated) {
    // The tree is built outside the scene and switched off first, so neither attaching the probe
    // nor adding the tree may wake it.
    auto tree = std::make_unique<GameObject>("off");
    tree->SetActive(false);
    AddProbe(tree.get(), "x");
    GameObject* g = scene.Add(std::move(tree));
    EXPECT_TRUE(g_events.empty());
    g->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"x:awake", "x:enable"}));
}

TEST_F(SceneTest, FindsComponentsAmongActiveDescendantsInTreeOrder) {
    GameObject* root = scene.CreateObject("root");
    GameObject* a = root->CreateChild("a");
    GameObject* a1 = a->CreateChild("a1");
    GameObject* b = root->CreateChild("b");
    // Attached in the reverse of the expected order, so the result can come only from the tree: a
    // parent first, then its children, then the next sibling.
    AddProbe(b, "b");
    AddProbe(a1, "a1");
    AddProbe(a, "a");
    auto all = root->GetComponentsInChildren<Probe>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->label, "a");
    EXPECT_EQ(all[1]->label, "a1");
    EXPECT_EQ(all[2]->label, "b");
    a->SetActive(false);
    // Switching a off hides a1 as well, which leaves b; passing true counts inactive objects too.
    EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 3u);
    EXPECT_EQ(root->Find("a/a1"), a1);
    EXPECT_EQ(a1->PathFrom(root), "a/a1");
}

// Look-ups remember per concrete type whether it converts; repeated and mixed look-ups
// must still see derived types and skip unrelated ones.
class SubProbe : public Probe {};

TEST_F(SceneTest, ComponentLookUpsSeeDerivedTypesAndSkipOthersEveryTime) {
    GameObject* g = scene.CreateObject("g");
    g->AddComponent(std::make_unique<SubProbe>());
    GameObject* plain = scene.CreateObject("plain");
    AddProbe(plain, "plain");
    auto* stepper = plain->AddComponent<Stepper>();
    // The first round can fill whatever the look-ups remember; the later rounds must get the same
    // answers from it.
    for (int round = 0; round < 3; ++round) {
        EXPECT_NE(g->GetComponent<Probe>(), nullptr);
        EXPECT_NE(dynamic_cast<SubProbe*>(g->GetComponent<Probe>()), nullptr);
        EXPECT_EQ(g->GetComponent<Stepper>(), nullptr);
        EXPECT_EQ(plain->GetComponent<SubProbe>(), nullptr);
        // A Probe said no to SubProbe; a SubProbe, which shares Probe's ComponentT, still converts.
        EXPECT_NE(g->GetComponent<SubProbe>(), nullptr);
        EXPECT_EQ(plain->GetComponent<Stepper>(), stepper);
        // Asking for the base type returns both the probe and the stepper.
        EXPECT_EQ(plain->GetComponents<Component>().size(), 2u);
        EXPECT_EQ(scene.FindObjectsOfType<Probe>().size(), 2u);
    }
}

TEST_F(SceneTest, CloneRetargetsReferencesInsideTheCopy) {
    GameObject* outside = scene.CreateObject("outside");
    GameObject* root = scene.CreateObject("root");
    GameObject* arm = root->CreateChild("arm");
    Probe* armProbe = AddProbe(arm, "arm");
    Probe* rootProbe = AddProbe(root, "root");
    rootProbe->target = arm;     // inside: re-targeted
    rootProbe->peer = armProbe;  // inside: re-targeted
    armProbe->target = outside;  // outside: kept

    GameObject* copy = scene.Clone(*root);
    ASSERT_NE(copy, root);
    auto* cp = copy->GetComponent<Probe>();
    GameObject* copyArm = copy->Find("arm");
    ASSERT_NE(copyArm, nullptr);
    EXPECT_NE(copyArm, arm);
    EXPECT_EQ(cp->target, copyArm);
    // A component pointer has to lead to the matching component on the copied arm, not just to the
    // copied object.
    EXPECT_EQ(cp->peer, copyArm->GetComponent<Probe>());
    EXPECT_EQ(copyArm->GetComponent<Probe>()->target, outside);
    EXPECT_NE(copy->id(), root->id());
}

TEST_F(SceneTest, TransformsComposeThroughParents) {
    GameObject* root = scene.CreateObject("root");
    root->transform().SetLocalPosition({10, 0, 0});
    root->transform().SetLocalRotation(AngleAxis(90, {0, 1, 0}));
    root->transform().SetLocalScale({2, 2, 2});
    GameObject* child = root->CreateChild("child");
    child->transform().SetLocalPosition({0, 0, 1});
    // The local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by 10, giving x =
    // 12.
    Vec3 p = child->transform().position();
    // +z turned 90 degrees about y is +x; scaled by 2.
    EXPECT_NEAR(p.x, 12, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    // SetPosition takes a world position and works back through the parent: (0, 5, 0) less (10, 0,
    // 0) is (-10, 5, 0), turned back it is (0, 5, -10), and halved the local position is (0, 2.5,
    // -5).
    child->transform().SetPosition({0, 5, 0});
    EXPECT_NEAR(child->transform().position().y, 5, 1e-4);
    Vec3 back = root->transform().InverseTransformPoint(child->transform().position());
    EXPECT_NEAR(Length(back - child->transform().localPosition()), 0, 1e-4);
}

TEST_F(SceneTest, SetParentKeepsWorldPose) {
    GameObject* a = scene.CreateObject("a");
    a->transform().SetLocalPosition({1, 2, 3});
    GameObject* b = scene.CreateObject("b");
    b->transform().SetLocalPosition({5, 0, 0});
    // The world position stays at (1, 2, 3), so under a parent at (5, 0, 0) the local one becomes
    // (-4, 2, 3).
    a->SetParent(b);
    EXPECT_EQ(a->parent(), b);
    EXPECT_NEAR(Length(a->transform().position() - Vec3{1, 2, 3}), 0, 1e-5);
    EXPECT_EQ(scene.roots().size(), 1u);
    a->SetParent(nullptr);
    EXPECT_EQ(scene.roots().size(), 2u);
}

TEST_F(SceneTest, KeptRootsSurviveASceneLoad) {
    GameObject* hub = scene.CreateObject("hub");
    scene.DontDestroyOnLoad(hub);
    scene.CreateObject("level");
    scene.ClearExceptKept();
    ASSERT_EQ(scene.roots().size(), 1u);
    EXPECT_EQ(scene.roots()[0].get(), hub);
}

struct StepCase {
    float timeScale;
    int frames;
    int expectedSteps;
};

class FixedStepTest : public SceneTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedStepTest, FixedStepsFollowScaledTime) {
    const StepCase c = GetParam();
    auto* s = scene.CreateObject("s")->AddComponent<Stepper>();
    FrameLoop loop(scene);
    int hookSteps = 0;
    // The hook must run once for each fixed step, so its count has to equal the component's.
    loop.AddHook(FrameLoop::Phase::FixedStep, [&] { ++hookSteps; });
    Time::setTimeScale(c.timeScale);
    for (int i = 0; i < c.frames; ++i) loop.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(s->fixedSteps, c.expectedSteps);
    EXPECT_EQ(hookSteps, c.expectedSteps);
    // Update runs once a frame whatever the time scale, even at zero.
    EXPECT_EQ(s->updates, c.frames);
}

// 600 frames of 1/60 s are 10 s: 500 steps of 0.02 s at scale 1, 800 at 1.6, none at 0.
INSTANTIATE_TEST_SUITE_P(TimeScales, FixedStepTest,
                         ::testing::Values(StepCase{0.0f, 600, 0}, StepCase{1.0f, 600, 500},
                                           StepCase{1.6f, 600, 800}));

TEST_F(SceneTest, TopLevelUpdatesRunByOrderAndSkipInactive) {
    std::vector<std::string> log;
    auto add = [&](const std::string& name, int order) {
        auto* s = scene.CreateObject(name)->AddComponent<Stepper>();
        s->order = order;
        s->log = &log;
        return s;
    };
    // Created in the wrong order on purpose: creation order would log late before early.
    add("late", 5);
    add("early", -1);
    Stepper* off = add("off", 0);
    off->gameObject()->SetActive(false);
    FrameLoop loop(scene);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "late"}));
}

}  // namespace

namespace {

// Each change a walk of the scene would see, made after the cached lists were taken: the
// next look-up must answer as a fresh walk does.
TEST_F(SceneTest, CachedListsFollowEveryChangeToTheTree) {
    GameObject* root = scene.CreateObject("root");
    GameObject* a = root->CreateChild("a");
    GameObject* b = root->CreateChild("b");
    Probe* pa = AddProbe(a, "a");
    AddProbe(b, "b");
    Stepper* step = b->AddComponent<Stepper>();
    // Captured by reference: "add a root" sets it and "destroy now" reads it, so those two entries
    // must keep their order.
    GameObject* loose = nullptr;
    // The changes build on one another and run in this order on one scene. After the flush b and
    // its stepper are gone, so no later entry may touch them.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"add a child", [&] { AddProbe(a->CreateChild("a1"), "a1"); }},
        {"switch off", [&] { a->SetActive(false); }},
        {"switch on", [&] { a->SetActive(true); }},
        {"disable", [&] { step->SetEnabled(false); }},
        {"enable", [&] { step->SetEnabled(true); }},
        {"reorder", [&] { b->SetSiblingIndex(0); }},
        {"move under", [&] { b->SetParent(a); }},
        {"move to the roots", [&] { b->SetParent(nullptr); }},
        {"mark destroyed", [&] { scene.Destroy(b); }},
        {"flush", [&] { scene.FlushDestroyed(); }},
        {"remove a component", [&] { a->RemoveComponent(pa); }},
        {"add a root", [&] { AddProbe(loose = scene.CreateObject("loose"), "l"); }},
        {"destroy now", [&] { scene.DestroyImmediate(loose); }},
    };
    for (const auto& [what, change] : changes) {
        // These three calls fill the caches before the change. Without them the look-ups
        // afterwards could be built fresh, and a missed invalidation would go unseen.
        scene.CachedObjectsOfType<Probe>();
        scene.CachedObjectsOfType<Probe>(true);
        scene.TopLevelComponents();
        change();
        EXPECT_EQ(scene.CachedObjectsOfType<Probe>(), scene.FindObjectsOfType<Probe>()) << what;
        EXPECT_EQ(scene.CachedObjectsOfType<Probe>(true), scene.FindObjectsOfType<Probe>(true))
            << what;
        // The expected list holds steppers alone, since probes override no update method. A
        // disabled or marked stepper can still turn up in the walk, so both are filtered out here.
        std::vector<Component*> top;
        for (Stepper* s : scene.FindObjectsOfType<Stepper>())
            if (s->enabled() && !s->gameObject()->destroyed()) top.push_back(s);
        EXPECT_EQ(scene.TopLevelComponents(), top) << what;
    }
}

}  // namespace
