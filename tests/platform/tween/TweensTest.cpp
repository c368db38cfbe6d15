/*
 * Drives single tweens with hand-fed frame times and checks the values they write, when they
 * complete and when they stop. Update takes game time first and real time second, and Frames
 * repeats it while recording x, so a whole motion can be compared as one list. The running tweens
 * are static state shared between tests; the fixture clears them on both sides, and the last test,
 * which has no fixture, clears them itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/tween/Tweens.h"

using platform::Ease;
using platform::GameObject;
using platform::LoopType;
using platform::Tweens;
using platform::Vec3;

namespace {

class TweensTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tweens::KillAll();
        platform::Log::SetEcho(false);
    }
    void TearDown() override {
        Tweens::KillAll();
        platform::Log::SetEcho(true);
    }
    float X() const { return obj->transform().position().x; }
    // Runs frames of dt game time and records x after each.
    std::vector<float> Frames(int count, float dt, float unscaled = -1) {
        std::vector<float> xs;
        for (int i = 0; i < count; ++i) {
            // A negative `unscaled` means real time runs at the same pace as game time.
            Tweens::Update(dt, unscaled < 0 ? dt : unscaled);
            xs.push_back(X());
        }
        return xs;
    }
    std::unique_ptr<GameObject> obj = std::make_unique<GameObject>("Target");
};

TEST_F(TweensTest, LinearMoveHitsItsEndOnTimeAndCompletesOnce) {
    int completed = 0;
    auto h = Tweens::Move(obj.get(), {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
        ++completed;
    });
    EXPECT_EQ(Frames(3, 0.25f), (std::vector<float>{2.5f, 5, 7.5f}));
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(h.IsActive());
    // The fourth frame reaches 1.0 s and completes the tween; the fifth must neither move the
    // target nor complete it again.
    EXPECT_EQ(Frames(2, 0.25f), (std::vector<float>{10, 10}));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweensTest, DefaultEaseIsOutQuad) {
    Tweens::Move(obj.get(), {10, 0, 0}, 1.0f);
    // Halfway through, out-quad gives 1 - (1 - 0.5)^2 = 0.75 of the way, so 7.5 and not the linear
    // 5.
    EXPECT_FLOAT_EQ(Frames(1, 0.5f)[0], 7.5f);
}

TEST_F(TweensTest, LoopsRestartOrYoyo) {
    struct Case {
        LoopType type;
        std::vector<float> xs;
    };
    // A frame that lands exactly on the end of the first loop shows 10 with Yoyo, but already the
    // start of the second loop, 0, with Restart. After the last loop Yoyo rests at 0 and Restart
    // at 10.
    const Case cases[] = {{LoopType::Yoyo, {5, 10, 5, 0, 0}},
                          {LoopType::Restart, {5, 0, 5, 10, 10}}};
    for (const Case& c : cases) {
        // A move starts from where the target stands, so the position left by the case before has
        // to be undone.
        obj->transform().SetPosition({0, 0, 0});
        int completed = 0;
        Tweens::Move(obj.get(), {10, 0, 0}, 1.0f)
            .SetEase(Ease::Linear)
            .SetLoops(2, c.type)
            .OnComplete([&] { ++completed; });
        EXPECT_EQ(Frames(5, 0.5f), c.xs) << static_cast<int>(c.type);
        EXPECT_EQ(completed, 1);
    }
}

TEST_F(TweensTest, EndlessYoyoKeepsGoingUntilKilled) {
    auto h = Tweens::Move(obj.get(), {10, 0, 0}, 1.0f)
                 .SetEase(Ease::Linear)
                 .SetLoops(-1, LoopType::Yoyo);
    EXPECT_EQ(Frames(7, 0.5f), (std::vector<float>{5, 10, 5, 0, 5, 10, 5}));
    h.Kill();
    // Without `true` the target stays where the last frame put it, here halfway through a forward
    // loop.
    EXPECT_EQ(Frames(1, 0.5f)[0], 5);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweensTest, RealTimeTweensIgnoreTheTimeScale) {
    GameObject other("Other");
    Tweens::Move(obj.get(), {10, 0, 0}, 1.0f).SetEase(Ease::Linear).SetRealTime();
    Tweens::Move(&other, {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
    Tweens::Update(0, 0.5f);  // paused game
    EXPECT_EQ(X(), 5);
    EXPECT_EQ(other.transform().position().x, 0);
}

TEST_F(TweensTest, DelayTakesTheStartValueWhenItEnds) {
    Tweens::Move(obj.get(), {10, 0, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    Tweens::Update(0.25f, 0.25f);
    EXPECT_EQ(X(), 0);
    // Moved during the delay: the tween must start from 6 and not from the 0 it had when it was
    // made.
    obj->transform().SetPosition({6, 0, 0});
    // One second has passed in total, 0.5 of it delay, so x is halfway from 6 to 10.
    Tweens::Update(0.75f, 0.75f);  // 0.5 into the move from 6
    EXPECT_EQ(X(), 8);
}

TEST_F(TweensTest, KillStopsOrCompletes) {
    int completed = 0;
    auto a = Tweens::Move(obj.get(), {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
        ++completed;
    });
    Tweens::Update(0.5f, 0.5f);
    a.Kill();
    Tweens::Update(0.5f, 0.5f);
    EXPECT_EQ(X(), 5);
    EXPECT_EQ(completed, 0);

    auto b = Tweens::Move(obj.get(), {20, 0, 0}, 1.0f).OnComplete([&] { ++completed; });
    // Completing by kill sets the end value and runs the callback at once, without an update.
    b.Kill(true);
    EXPECT_EQ(X(), 20);
    EXPECT_EQ(completed, 1);
    // The handle is no longer active, so a second kill must not run the callback again.
    b.Kill(true);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweensTest, DeadTargetStopsItsTweensWithoutCompletion) {
    int completed = 0;
    float value = 0;
    auto move = Tweens::Move(obj.get(), {10, 0, 0}, 1.0f).OnComplete([&] { ++completed; });
    // A value tween has no target of its own; the last argument ties its life to the object.
    auto bound = Tweens::Value(
        0, 1, 1.0f, [&](float v) { value = v; }, obj.get());
    Tweens::Update(0.5f, 0.5f);
    float seen = value;
    obj.reset();
    Tweens::Update(0.5f, 0.5f);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(bound.IsActive());
    // The setter must not be called again once the object it is bound to is gone, so the value
    // stays at what it was before the reset.
    EXPECT_EQ(value, seen);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweensTest, LocalAndWorldChannels) {
    GameObject* child = obj->CreateChild("Child");
    obj->transform().SetPosition({100, 0, 0});
    obj->transform().SetLocalScale({2, 2, 2});
    Tweens::MoveLocal(child, {1, 0, 0}, 1.0f).SetEase(Ease::Linear);
    Tweens::Scale(child, 3.0f, 1.0f).SetEase(Ease::Linear);
    Tweens::Rotate(child, platform::Euler(0, 90, 0), 1.0f).SetEase(Ease::Linear);
    Tweens::Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(child->transform().localPosition().x, 0.5f);
    // The parent stands at 100 with scale 2, so local 0.5 lies at 100 + 2 * 0.5 in the world.
    EXPECT_FLOAT_EQ(child->transform().position().x, 101.0f);
    EXPECT_FLOAT_EQ(child->transform().localScale().y, 2.0f);
    EXPECT_NEAR(child->transform().eulerAngles().y, 45.0f, 1e-3f);

    // The local move still has half a second left here; the expected result is that of the world
    // move.
    Tweens::Move(child, {0, 0, 0}, 1.0f);
    Tweens::Update(1.0f, 1.0f);
    EXPECT_NEAR(child->transform().position().x, 0.0f, 1e-4f);
    // World 0 is 100 units left of the parent, and dividing by its scale of 2 gives -50.
    EXPECT_NEAR(child->transform().localPosition().x, -50.0f, 1e-4f);
}

TEST_F(TweensTest, FloatFromGetterStartsAtTheCurrentValue) {
    float volume = 0.8f;
    // The start is read through the getter, so half of the way from 0.8 to 0 is 0.4.
    Tweens::Float([&] { return volume; }, [&](float v) { volume = v; }, 0.0f, 1.0f)
        .SetEase(Ease::Linear);
    Tweens::Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(volume, 0.4f);
}

TEST_F(TweensTest, TweenMadeDuringAnUpdateStartsWithTheNext) {
    Tweens::Move(obj.get(), {10, 0, 0}, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
        Tweens::Move(obj.get(), {0, 0, 0}, 0.5f).SetEase(Ease::Linear);
    });
    // The first move ends on the second frame, which still shows 10 because the tween made in its
    // callback is not advanced in that same update. The third frame takes it halfway back, to 5.
    EXPECT_EQ(Frames(3, 0.25f), (std::vector<float>{5, 10, 5}));
}

}  // namespace

namespace {

TEST(TweensKillAllTest, KillAllFromACompletionCallbackEndsTheUpdateSafely) {
    Tweens::KillAll();
    GameObject a("A"), b("B");
    Tweens::Move(&a, {1, 0, 0}, 0.25f).OnComplete([] { Tweens::KillAll(); });
    Tweens::Move(&b, {1, 0, 0}, 1.0f).SetEase(Ease::Linear);
    // The first tween is over within this update and its callback empties the list while the
    // update is still going through it. The second tween was made later and must not be advanced
    // afterwards, so b stays at 0.
    Tweens::Update(0.5f, 0.5f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    Tweens::Update(0.5f, 0.5f);
    EXPECT_EQ(b.transform().position().x, 0);
}

}  // namespace
