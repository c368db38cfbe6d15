/*
 * Checks how the controller eases a camera towards its goals and how its two fitting methods
 * choose those goals. A test builds a rig, hands its camera and transform to a controller, and
 * sets goals by hand or through a fit. ManualUpdate then takes a partial step of stiffness times
 * dt, while Converge lands on the goals at once. Results are read from the controller's eased
 * values and from the camera it drives; where the framed picture itself is measured, Converge has
 * to run first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera/CameraController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "support/CameraFixture.h"
#include "support/MathExpect.h"

using namespace platform;
using testsupport::CameraFixture;
using vantu::CameraController;

namespace {

constexpr float kTol = 1e-4f;

// The first goals come from the camera itself, with the target one unit ahead. Goal and current
// value agree, so even a step factor of 3, which would overshoot a real gap, moves nothing.
TEST(CameraControllerTest, StartsAtTheCameraAndStaysThere) {
    CameraFixture rig(40, 0.5625f, {3, 4, -5}, Euler(10, 30, 0));
    const Vec3 start = rig.transform().position();
    const Vec3 forward = rig.transform().forward();
    CameraController controller(rig.camera, &rig.transform());
    EXPECT_VEC3_NEAR(controller.PositionGoal(), start, kTol);
    EXPECT_VEC3_NEAR(controller.TargetGoal(), start + forward, kTol);
    EXPECT_VEC3_NEAR(controller.UpVectorGoal(), rig.transform().up(), kTol);
    EXPECT_FLOAT_EQ(controller.FieldOfViewGoal(), 40);
    EXPECT_FLOAT_EQ(controller.Stiffness(), 1);

    for (float dt : {0.0f, 0.016f, 0.5f, 3.0f}) {
        controller.ManualUpdate(dt);
        EXPECT_VEC3_NEAR(rig.transform().position(), start, kTol);
        EXPECT_VEC3_NEAR(rig.transform().forward(), forward, kTol);
        EXPECT_NEAR(rig.camera->fieldOfView, 40, kTol);
    }
}

TEST(CameraControllerTest, PositionReachesGoalAtUnitStepAndMirrorsBeyond) {
    struct Case {
        float dt;
        Vec3 expected;
    };
    // The step is stiffness times dt and is not clamped. With stiffness 2, a dt of 0.25 covers
    // half of the 10 units, 0.5 covers them all, and 1.0 gives a step of 2 that lands at 20, as
    // far past the goal as the start was before it.
    for (Case c : {Case{0.5f, {10, 0, 0}}, Case{1.0f, {20, 0, 0}}, Case{0.25f, {5, 0, 0}}}) {
        CameraFixture rig;
        CameraController controller(rig.camera, &rig.transform());
        controller.SetStiffness(2);
        controller.SetPositionGoal({10, 0, 0});
        controller.SetTargetGoal({10, 0, 1});
        controller.ManualUpdate(c.dt);
        EXPECT_VEC3_NEAR(controller.position, c.expected, kTol);
        EXPECT_VEC3_NEAR(rig.transform().position(), c.expected, kTol);
    }
}

// The target eases as a direction and a distance from the camera, not as a point. At step 0.5 the
// view turns 45 degrees and its length becomes (2 + 6) / 2 = 4, about (2.83, 0, 2.83). Blending
// the points would give (3, 0, 1), only 3.16 away.
TEST(CameraControllerTest, NinetyDegreeTurnFollowsTheArc) {
    CameraFixture rig;
    CameraController controller(rig.camera, &rig.transform());
    // Current view: 2 units along +z; goal: 6 units along +x, camera not moving.
    controller.target = {0, 0, 2};
    controller.SetTargetGoal({6, 0, 0});
    controller.SetStiffness(1);
    controller.ManualUpdate(0.5f);

    const float h = std::sqrt(0.5f);
    EXPECT_VEC3_NEAR(controller.position, {0, 0, 0}, kTol);
    // Halfway round the arc at the mean distance, not on the chord.
    EXPECT_VEC3_NEAR(controller.target, Vec3{h, 0, h} * 4.0f, kTol);
    EXPECT_VEC3_NEAR(rig.transform().forward(), {h, 0, h}, kTol);
}

TEST(CameraControllerTest, UpVectorEasesAndConvergeUsesWorldUp) {
    CameraFixture rig;
    CameraController controller(rig.camera, &rig.transform());
    controller.SetUpVectorGoal({1, 0, 0});
    controller.ManualUpdate(0.5f);
    // The blend is linear and not normalised, so this vector has a length of about 0.71.
    EXPECT_VEC3_NEAR(controller.upVector, {0.5f, 0.5f, 0}, kTol);
    // Rolled towards the eased up.
    EXPECT_GT(rig.transform().up().x, 0.5f);

    controller.SetPositionGoal({0, 5, -10});
    controller.SetTargetGoal({0, 0, 0});
    controller.SetFieldOfViewGoal(25);
    controller.Converge();
    EXPECT_VEC3_NEAR(controller.upVector, {1, 0, 0}, kTol);
    EXPECT_VEC3_NEAR(rig.transform().position(), {0, 5, -10}, kTol);
    EXPECT_VEC3_NEAR(rig.transform().forward(), Normalize(Vec3{0, -5, 10}), kTol);
    // Converge stores the up goal but does not aim with it. Had (1, 0, 0) been used as up, the
    // right vector would be close to vertical here.
    EXPECT_NEAR(rig.transform().right().y, 0, kTol);  // no roll: world up was used
    EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 25);
}

TEST(CameraControllerTest, FieldOfViewEasesOnlyWhenProcessed) {
    for (bool process : {true, false}) {
        CameraFixture rig(25);
        CameraController controller(rig.camera, &rig.transform(), process);
        controller.SetStiffness(2);
        controller.SetFieldOfViewGoal(46.3f);
        // The step is 2 * 0.02 = 0.04, so the lens goes from 25 to 25.852, or stays at 25 when the
        // constructor's third argument is false. Converge sets the goal in both cases.
        controller.ManualUpdate(0.02f);
        // 4% of the gap per frame.
        EXPECT_NEAR(rig.camera->fieldOfView, process ? 25 + 0.04f * 21.3f : 25.0f, kTol);
        controller.Converge();
        EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 46.3f);
    }
}

TEST(CameraControllerTest, FitByMovePutsTwoPointsOnTheSideEdges) {
    CameraFixture rig;
    CameraController controller(rig.camera, &rig.transform());
    // After the direction come the top, bottom, left and right margins as fractions of the screen.
    // The camera stops 1 unit before points that lie 1 unit to each side, so half the view width
    // equals the distance with this lens.
    controller.FitByMove({0, 0, 1}, 0, 0, 0, 0, {{-1, 0, 10}, {1, 0, 10}});
    EXPECT_VEC3_NEAR(controller.PositionGoal(), {0, 0, 9}, kTol);
    EXPECT_VEC3_NEAR(controller.TargetGoal(), {0, 0, 10}, kTol);
}

TEST(CameraControllerTest, FitByMoveWithNoPointsStaysAtTheCamera) {
    CameraFixture rig(60, 1.5f, {7, 2, -3});
    CameraController controller(rig.camera, &rig.transform());
    const Vec3 forward = Normalize(Vec3{1, -0.2f, 1});
    controller.FitByMove(forward, 0.1f, 0.2f, 0.1f, 0.1f, {});
    EXPECT_VEC3_NEAR(controller.PositionGoal(), {7, 2, -3}, kTol);
    EXPECT_VEC3_NEAR(controller.TargetGoal(), Vec3{7, 2, -3} + forward, kTol);
}

// Framed points must land inside the margins, with the tighter direction's extremes on them.
TEST(CameraControllerTest, FitByMoveFramesPointsWithinMarginsFromAnyCameraPosition) {
    const std::vector<Vec3> points = {{-4, 0, 30}, {5, 1, 60},   {0, 3, 45},
                                      {1, -2, 20}, {-2, 1, 100}, {3, 0, 28}};
    const Vec3 forward = Normalize(Vec3{0.1f, -0.26f, 0.96f});
    const float top = 0.1f, bottom = 0.25f, left = 0.05f, right = 0.15f;
    struct Lens {
        float fov, aspect;
    };
    for (Lens lens : {Lens{25, 0.5625f}, Lens{46.3f, 1.7778f}}) {
        Vec3 firstGoal;
        // The origin must stay first: firstGoal is filled only on that pass and then compared with
        // the result from the distant start.
        for (Vec3 start : {Vec3{0, 0, 0}, Vec3{-30, 12, 80}}) {
            CameraFixture rig(lens.fov, lens.aspect, start);
            CameraController controller(rig.camera, &rig.transform());
            controller.FitByMove(forward, top, bottom, left, right, points);
            if (start == Vec3{}) firstGoal = controller.PositionGoal();
            EXPECT_VEC3_NEAR(controller.PositionGoal(), firstGoal, 1e-3f);
            EXPECT_VEC3_NEAR(controller.TargetGoal() - controller.PositionGoal(), forward, kTol);

            controller.Converge();
            // The ranges start inverted so that points on the 0 to 1 screen replace them. These
            // margins allow x from 0.05 to 0.85 and y from 0.25 to 0.9.
            float minX = 1, maxX = 0, minY = 1, maxY = 0;
            for (Vec3 p : points) {
                Vec3 v = rig.camera->WorldToViewportPoint(p);
                EXPECT_GT(v.z, 0);
                minX = std::fmin(minX, v.x);
                maxX = std::fmax(maxX, v.x);
                minY = std::fmin(minY, v.y);
                maxY = std::fmax(maxY, v.y);
            }
            const float tol = 1e-3f;
            EXPECT_GE(minX, left - tol);
            EXPECT_LE(maxX, 1 - right + tol);
            EXPECT_GE(minY, bottom - tol);
            EXPECT_LE(maxY, 1 - top + tol);
            // Staying inside the margins is not enough, as a camera much too far back would pass.
            // One axis must have both extremes on its margins; the other may have room to spare.
            bool sidesTouch = std::fabs(minX - left) < tol && std::fabs(maxX - (1 - right)) < tol;
            bool topAndBottomTouch =
                std::fabs(minY - bottom) < tol && std::fabs(maxY - (1 - top)) < tol;
            EXPECT_TRUE(sidesTouch || topAndBottomTouch)
                << "fov " << lens.fov << ": x " << minX << ".." << maxX << ", y " << minY << ".."
                << maxY;
        }
    }
}

TEST(CameraControllerTest, FitByMoveSphereBacksOffAndShiftsForMargins) {
    struct Case {
        float top, bottom;
        Vec3 position, target;
    };
    const Vec3 center{2, 1, 5};
    const float third = 1.0f / 3.0f;
    // At 90 degrees and aspect 1, half the view height equals the distance, so radius 1 needs
    // distance 1. A top margin of 0.25 leaves 0.75 of the height: 2 / 0.75 = 8/3 in full, so the
    // distance is 4/3. The middle of the free band lies an eighth of that height, 1/3, below the
    // centre, so camera and target rise by 1/3.
    for (Case c :
         {Case{0, 0, center + Vec3{0, 0, -1}, center},
          Case{0.25f, 0, center + Vec3{0, third, -4 * third}, center + Vec3{0, third, 0}}}) {
        CameraFixture rig(90, 1, {50, 50, 50});
        CameraController controller(rig.camera, &rig.transform());
        controller.FitByMoveSphere({0, 0, 1}, center, 1, c.top, c.bottom);
        EXPECT_VEC3_NEAR(controller.PositionGoal(), c.position, kTol);
        EXPECT_VEC3_NEAR(controller.TargetGoal(), c.target, kTol);
    }
}

TEST(CameraControllerTest, FitByMoveSphereUsesTheNarrowerOpening) {
    // A tall screen: the width, not the height, limits a sphere.
    CameraFixture rig(90, 0.5f);
    CameraController controller(rig.camera, &rig.transform());
    // Half the width is only 0.5 per unit of distance, so radius 1 needs distance 2. Going by the
    // height would stop at z 9.
    controller.FitByMoveSphere({0, 0, 1}, {0, 0, 10}, 1, 0, 0);
    EXPECT_VEC3_NEAR(controller.PositionGoal(), {0, 0, 8}, kTol);
}

TEST(CameraControllerTest, MarginsWithoutRoomKeepTheLastGoals) {
    CameraFixture rig;
    CameraController controller(rig.camera, &rig.transform());
    controller.SetPositionGoal({1, 2, 3});
    controller.SetTargetGoal({1, 2, 4});
    Log::SetEcho(false);
    Log::ResetCounts();
    // In these three calls one pair of margins adds up to the whole screen, which leaves no space
    // to fit into. The goals set above must survive, and both methods together may log just one
    // error.
    controller.FitByMove({0, 0, 1}, 0, 0, 0.5f, 0.5f, {{-1, 0, 10}, {1, 0, 10}});
    controller.FitByMove({0, 0, 1}, 0.6f, 0.4f, 0, 0, {{-1, 0, 10}, {1, 0, 10}});
    controller.FitByMoveSphere({0, 0, 1}, {0, 0, 10}, 1, 0.7f, 0.3f);
    EXPECT_EQ(Log::Count(LogType::Error), 1);  // once, not every frame
    Log::SetEcho(true);
    EXPECT_VEC3_NEAR(controller.PositionGoal(), {1, 2, 3}, kTol);
    EXPECT_VEC3_NEAR(controller.TargetGoal(), {1, 2, 4}, kTol);
}

TEST(CameraControllerTest, CollapsedViewTakesTheGoalDirection) {
    CameraFixture rig;
    CameraController controller(rig.camera, &rig.transform());
    // A view of length zero has no direction to turn from. The goal's direction is taken and the
    // length eases from 0 to 4, so half a step gives 2. The finite check would catch a normalised
    // zero vector reaching the transform.
    controller.target = controller.position;
    controller.SetTargetGoal({4, 0, 0});
    controller.ManualUpdate(0.5f);
    EXPECT_VEC3_NEAR(controller.target, {2, 0, 0}, kTol);
    EXPECT_TRUE(IsFinite(rig.transform().forward()));
}

}  // namespace
