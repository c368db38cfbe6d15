/*
 * Checks how the camera rig turns a road and ball state into a framing goal, lens, clip planes and
 * sea tile positions. RigScene wires a rig to a real camera, and StraightRoad supplies the
 * per-frame inputs. PlaceForNewLevel puts the camera straight onto its goal, while UpdateCamera
 * moves it there over time, so most tests place first and then update. Expected goals come from a
 * second controller given the same lens, margins and points. The last test compares a calm run
 * with a shaken one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/GameCameraRig.h"
#include "game/HitEffects.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "support/CameraFixture.h"
#include "support/MathExpect.h"

using namespace platform;
using tumblix::GameCameraRig;

namespace {

constexpr float kTol = 1e-3f;

// The scene side of the rig: a portrait camera, two sea tiles and distinct margins so a
// swapped pair shows in the framing.
struct RigScene {
    testsupport::CameraFixture eye{25, 9.0f / 16.0f, {0, 10, -30}, Quat::Identity(), "Main Camera"};
    GameObject& cameraObject = eye.object;
    Camera* camera = eye.camera;
    GameObject seaA{"Sea"}, seaB{"SubSea"};
    GameCameraRig rig;

    RigScene() {
        seaA.transform().SetPosition({0, -5, 900});
        // The second tile starts hidden; the rig shows it when the camera gets far enough.
        seaB.SetActive(false);
        rig._mainCamera = camera;
        rig._cameraTopMargin = 0.1f;
        rig._cameraBottomMargin = 0.3f;
        rig._cameraLeftMargin = 0.05f;
        rig._cameraRightMargin = 0.15f;
        rig._mainSea = &seaA;
        rig._subSea = &seaB;
        // Comes last, once the camera is assigned: a rig without one ends up with no controller.
        rig.CreateController();
    }

    // What FitByMove gives for these points and this lens.
    Vec3 ExpectedGoal(Vec3 forward, const std::vector<Vec3>& points) {
        testsupport::CameraFixture ref(camera->fieldOfView, camera->aspect, {}, Quat::Identity(),
                                       "Reference");
        vantu::CameraController c(ref.camera, &ref.transform());
        c.FitByMove(forward, rig._cameraTopMargin, rig._cameraBottomMargin, rig._cameraLeftMargin,
                    rig._cameraRightMargin, points);
        return c.PositionGoal();
    }
};

// A straight road along +z with the ball on it.
GameCameraRig::Inputs StraightRoad(float ballZ, float width = 13) {
    GameCameraRig::Inputs in;
    in.roadCenter = {0, 0, ballZ};
    in.roadWidth = width;
    // The ball sits one unit off the road centre, so a goal that mixed up the two would miss.
    in.viewPosition = {1, 0.5f, ballZ};
    return in;
}

TEST(GameCameraRigTest, NewLevelPlacesTheCameraOnItsGoalAtTheNormalLens) {
    RigScene s;
    // A leftover from an earlier level, which placing must clear even with a curvature factor set.
    s.rig._curvature = 0.3f;
    GameCameraRig::Inputs in = StraightRoad(0);
    in.cameraCurvatureFactor = 2;
    s.rig.PlaceForNewLevel(in);

    vantu::CameraController& c = *s.rig.cameraController();
    const Vec3 P = in.viewPosition;
    const Vec3 forward = vantu::CameraRigMath::TiltedForward({0, 1, 0}, {0, 0, 1}, 15);
    // A live ball is framed by two road points 5 to either side of the centre, a point 100 ahead
    // of the ball, and a box around the ball reaching 1.6 sideways and 2 in height and depth.
    const Vec3 goal = s.ExpectedGoal(forward, {{-5, 0, 0},
                                               {5, 0, 0},
                                               P + Vec3{0, 0, 100},
                                               P - Vec3{1.6f, 0, 0},
                                               P + Vec3{1.6f, 0, 0},
                                               P - Vec3{0, 2, 0},
                                               P + Vec3{0, 2, 0},
                                               P - Vec3{0, 0, 2},
                                               P + Vec3{0, 0, 2}});
    EXPECT_VEC3_NEAR(c.PositionGoal(), goal, kTol);
    // The camera is already on the goal, with no easing from its starting place.
    EXPECT_VEC3_NEAR(s.cameraObject.transform().position(), goal, kTol);
    EXPECT_VEC3_NEAR(s.cameraObject.transform().forward(), forward, kTol);
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 25);
    EXPECT_FLOAT_EQ(s.camera->nearClipPlane, 20);
    EXPECT_FLOAT_EQ(s.camera->farClipPlane, 650);
    EXPECT_FLOAT_EQ(c.Stiffness(), 2);
    EXPECT_FLOAT_EQ(s.rig._curvature, 0);
}

TEST(GameCameraRigTest, DeadBallSettlesOnTheRoadCentreTwiceAsFast) {
    RigScene s;
    s.rig.PlaceForNewLevel(StraightRoad(0));
    GameCameraRig::Inputs in = StraightRoad(20);
    in.dead = true;
    s.rig.UpdateCamera(in, 0.02f);

    vantu::CameraController& c = *s.rig.cameraController();
    const Vec3 P = in.viewPosition;
    const Vec3 forward = vantu::CameraRigMath::TiltedForward({0, 1, 0}, {0, 0, 1}, 15);
    EXPECT_VEC3_NEAR(c.PositionGoal(),
                     s.ExpectedGoal(forward, {in.roadCenter, P - Vec3{5, 0, 0}, P + Vec3{5, 0, 0},
                                              P - Vec3{0, 2, 0}, P + Vec3{0, 2, 0},
                                              P - Vec3{0, 0, 2}, P + Vec3{0, 0, 2}}),
                     kTol);
    // Twice the 2 that a new level starts with.
    EXPECT_FLOAT_EQ(c.Stiffness(), 4);
    EXPECT_FLOAT_EQ(s.camera->nearClipPlane, 20);
}

TEST(GameCameraRigTest, PastTheGoalLineTheLensOpens) {
    RigScene s;
    s.rig.PlaceForNewLevel(StraightRoad(0));
    GameCameraRig::Inputs in = StraightRoad(0);
    in.beyondGoalLine = true;
    s.rig.UpdateCamera(in, 0.02f);
    EXPECT_FLOAT_EQ(s.rig.cameraController()->FieldOfViewGoal(), 46.3f);
    // The lens covers a fixed share of the gap in a step: 0.02 s at a rate of 2 per second is 0.04
    // of 46.3 - 25 = 21.3, so it goes from 25 to 25.852.
    EXPECT_NEAR(s.camera->fieldOfView, 25 + 0.04f * 21.3f, 1e-4f);
    EXPECT_FLOAT_EQ(s.camera->nearClipPlane, 5);
}

TEST(GameCameraRigTest, DisabledControlComputesGoalsButLeavesTheCamera) {
    RigScene s;
    s.rig.PlaceForNewLevel(StraightRoad(0));
    s.rig._cameraControllDisabled = true;
    const Vec3 start = s.cameraObject.transform().position();
    Vec3 lastGoal = s.rig.cameraController()->PositionGoal();
    for (float z : {10.0f, 20.0f, 30.0f}) {
        s.rig.UpdateCamera(StraightRoad(z), 0.1f);
        Vec3 goal = s.rig.cameraController()->PositionGoal();
        // On a straight road the goal moves exactly as far as the ball, 10 per step, even though
        // the camera is held.
        EXPECT_NEAR(goal.z - lastGoal.z, 10, kTol);
        lastGoal = goal;
        EXPECT_VEC3_NEAR(s.cameraObject.transform().position(), start, kTol);
    }
    s.rig._cameraControllDisabled = false;
    s.rig.UpdateCamera(StraightRoad(30), 0.1f);
    // The goal was kept up to date meanwhile, so the camera sets off in the first step after
    // control returns.
    EXPECT_GT(s.cameraObject.transform().position().z, start.z);
}

TEST(GameCameraRigTest, CurvatureIsSmoothedAcrossFrames) {
    RigScene s;
    GameCameraRig::Inputs in = StraightRoad(0);
    in.roadCurvature = 0.4f;
    in.cameraCurvatureFactor = 2;
    s.rig.UpdateCamera(in, 1);
    // Each one-second step closes 1 - exp(-0.25), about 22%, of the gap to the road's curvature.
    // From 0 towards 0.4 that gives about 0.088, then about 0.157. The camera curvature factor of
    // 2 isn't part of the stored value, or the target would be 0.8.
    const float first = 0.4f * (1 - std::exp(-0.25f));
    EXPECT_NEAR(s.rig._curvature, first, 1e-6f);
    s.rig.UpdateCamera(in, 1);
    EXPECT_NEAR(s.rig._curvature, first + (0.4f - first) * (1 - std::exp(-0.25f)), 1e-6f);
}

TEST(GameCameraRigTest, SeaTilesFollowTheCameraAndResetForAReload) {
    RigScene s;
    // Follow a ball far down a straight road until the camera passes the first tile.
    float z = 0;
    s.rig.PlaceForNewLevel(StraightRoad(z));
    // The limit of 5000 stops the loop if the tiles never swap, and the assertion after it then
    // fails.
    while (s.rig._mainSea == &s.seaA && z < 5000) {
        z += 10;
        s.rig.UpdateCamera(StraightRoad(z), 0.5f);
    }
    ASSERT_EQ(s.rig._mainSea, &s.seaB);
    EXPECT_GT(s.cameraObject.transform().position().z, 1250);
    EXPECT_TRUE(s.seaB.activeSelf());
    // The new tile lands 2000 beyond the first one's 900, at the same height.
    EXPECT_VEC3_NEAR(s.seaB.transform().position(), {0, -5, 2900}, kTol);

    s.rig.ResetSea();
    // Read through the rig's pointers, because the tiles have traded roles: the main one is now
    // seaB.
    EXPECT_FLOAT_EQ(s.rig._mainSea->transform().position().z, 900);
    EXPECT_FALSE(s.rig._subSea->activeSelf());
}

TEST(GameCameraRigTest, WithoutACameraNothingBreaks) {
    GameCameraRig rig;
    rig.CreateController();
    // With no controller made, both calls must simply return.
    rig.UpdateCamera(StraightRoad(0), 0.02f);
    rig.PlaceForNewLevel(StraightRoad(0));
    EXPECT_EQ(rig.cameraController(), nullptr);
}

}  // namespace

namespace {

// The ball's height on screen as a share from the top.
float BallFromTop(const Camera& camera, Vec3 ball) {
    // Viewport height counts up from the bottom edge, hence the subtraction.
    return 1 - camera.WorldToViewportPoint(ball).y;
}

}  // namespace

TEST(GameCameraRigTest, ShakeStaysOffTheRigsPathAndKeepsTheBallInItsBand) {
    // Two runs of the same road, one shaken by repeated hits: the shaken camera must come
    // back to exactly the other one's positions, and the ball must stay in the band of the
    // screen the rig keeps it in.
    auto run = [](bool shaken, std::vector<Vec3>& rest, float& worstShift, float& lo, float& hi) {
        RigScene s;
        s.rig._cameraTopMargin = 0.12f;
        s.rig._cameraBottomMargin = 0.1f;
        s.rig._cameraLeftMargin = 0.06f;
        s.rig._cameraRightMargin = 0.06f;
        // The effects are shared by the whole process, so they are cleared before and after a run
        // to keep one run's hits out of the next.
        tumblix::HitEffects::Shared().Clear();
        s.rig.PlaceForNewLevel(StraightRoad(0));
        worstShift = 0;
        // Screen shares lie between 0 and 1, so these opposite extremes let the first frame set
        // both bounds.
        lo = 1;
        hi = 0;
        for (int frame = 0; frame < 120; ++frame) {
            GameCameraRig::Inputs in = StraightRoad(frame * 0.4f);
            // Hits fall on frames 5, 25, 45, 65, 85 and 105, six in all.
            if (shaken && frame % 20 == 5) tumblix::HitEffects::Shared().WallBurst();
            s.rig.UpdateCamera(in, 1.0f / 60);
            rest.push_back(s.rig.restPosition());
            float y = BallFromTop(*s.camera, in.viewPosition);
            lo = std::min(lo, y);
            hi = std::max(hi, y);
            // Where the ball would be without the shake this frame.
            Vec3 shakenAt = s.camera->transform().position();
            // Moves the camera to its unshaken place just to measure the ball there, then puts it
            // back so the next update starts from what the rig left.
            s.cameraObject.transform().SetPosition(s.rig.restPosition());
            worstShift = std::max(worstShift, std::fabs(BallFromTop(*s.camera, in.viewPosition) - y));
            s.cameraObject.transform().SetPosition(shakenAt);
        }
        tumblix::HitEffects::Shared().Clear();
    };
    std::vector<Vec3> calm, shaken;
    float calmShift, shakenShift, calmLo, calmHi, lo, hi;
    run(false, calm, calmShift, calmLo, calmHi);
    run(true, shaken, shakenShift, lo, hi);
    ASSERT_EQ(calm.size(), shaken.size());
    // Exact equality on purpose: shake leaking into the followed path would carry over from frame
    // to frame, and a tolerance could hide it.
    for (size_t i = 0; i < calm.size(); ++i) ASSERT_EQ(calm[i], shaken[i]) << "frame " << i;
    // Without hits the camera stands exactly at its rest position.
    EXPECT_EQ(calmShift, 0.0f);
    EXPECT_GT(shakenShift, 0.002f) << "the hits must show";
    // The limit is a share of the screen height, with 5% of slack.
    EXPECT_LE(shakenShift, tumblix::CameraShake::kMaxAmplitude * 1.05f);
    // The ball must stay between the middle of the screen and 85% of the way down, shaken or not.
    EXPECT_GE(lo, 0.5f);
    EXPECT_LE(hi, 0.85f);
    EXPECT_GE(calmLo, 0.5f);
    EXPECT_LE(calmHi, 0.85f);
}
