/*
 * Pins the arithmetic behind the road camera: how wide to frame, how far to bend and tilt, which
 * points and lens suit the state of play, and when the sea tiles swap. The functions are called
 * directly with plain inputs, so no camera or scene is needed. What must last between frames
 * belongs to the caller and is passed by reference: the smoothed curvature and the two sea tile
 * pointers. Framing expectations are built from the road's own axes, so they hold for a turned
 * road.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera/CameraRigMath.h"
#include "platform/core/GameObject.h"
#include "support/MathExpect.h"

using namespace platform;
using vantu::CameraRigMath;

namespace {

constexpr float kRigTol = 1e-4f;

void ExpectPoints(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected) {
    // Stops this helper before the loop could read past a shorter list. Points are compared by
    // index, so their order counts too.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_VEC3_NEAR(actual[i], expected[i], kRigTol);
    }
}

// A road running along +x (turned 90 degrees from the world's z) so axis mix-ups show.
CameraRigMath::Inputs TurnedRoad() {
    CameraRigMath::Inputs in;
    in.roadCenter = {40, 1, 7};
    in.roadXAxis = {0, 0, -1};
    in.roadYAxis = {0, 1, 0};
    in.roadZAxis = {1, 0, 0};
    in.roadWidth = 13;
    // The ball is 2 units to the side of the road centre and 0.5 above it, so points built around
    // the wrong one of the two do not match.
    in.viewPosition = {40, 1.5f, 9};
    return in;
}

TEST(CameraRigMathTest, LateralHalfExtentFollowsRoadWidthUpTo24) {
    struct Case {
        float width, f;
    };
    // Up to and including 13 the extent is 1. Beyond that it is half the width less 6.5, so 13.5
    // gives 0.25 and 20 gives 3.5, and it stops growing at 24 with 5.5.
    for (Case c : {Case{8, 1}, Case{13, 1}, Case{13.5f, 0.25f}, Case{20, 3.5f}, Case{24, 5.5f},
                   Case{30, 5.5f}}) {
        EXPECT_FLOAT_EQ(CameraRigMath::LateralHalfExtent(c.width), c.f) << "width " << c.width;
    }
}

TEST(CameraRigMathTest, BendingWithoutFactorIsImmediate) {
    CameraRigMath::Inputs in;
    in.roadCurvature = 0.4f;
    in.cameraCurvatureFactor = 0;
    float curvature = 0.1f;
    EXPECT_FLOAT_EQ(CameraRigMath::BendingTerm(in, 0.25f, 0.02f, curvature), 2);
    EXPECT_FLOAT_EQ(curvature, 0.1f);  // the smoothed value is left alone
    // A negative factor takes the same immediate path as zero.
    in.cameraCurvatureFactor = -1;
    EXPECT_FLOAT_EQ(CameraRigMath::BendingTerm(in, 0.25f, 0.02f, curvature), 2);
}

TEST(CameraRigMathTest, BendingWithFactorEasesTheCurvature) {
    CameraRigMath::Inputs in;
    in.roadCurvature = 0.4f;
    in.cameraCurvatureFactor = 2;
    float curvature = 0;
    const float dt = 0.5f;
    // An exponential share makes the easing independent of the frame rate: two half steps close
    // the same gap as one full step. Here it is about 0.1175, so the first frame reaches 0.047 and
    // the term is twice that.
    const float share = 1 - std::exp(-0.25f * dt);
    float expected = 0;
    for (int frame = 0; frame < 3; ++frame) {
        expected += (0.4f - expected) * share;
        float term = CameraRigMath::BendingTerm(in, 0.25f, dt, curvature);
        EXPECT_NEAR(curvature, expected, 1e-6f);
        EXPECT_NEAR(term, 2 * expected, 1e-6f);
    }
    // A zero step (the level-start call) moves nothing.
    float before = curvature;
    CameraRigMath::BendingTerm(in, 0.25f, 0, curvature);
    EXPECT_FLOAT_EQ(curvature, before);
}

TEST(CameraRigMathTest, TiltTipsTheRoadDirectionDown) {
    const float a = 15 * 0.017453292f;
    EXPECT_VEC3_NEAR(CameraRigMath::TiltedForward({0, 1, 0}, {0, 0, 1}, 15),
                     {0, -std::sin(a), std::cos(a)}, kRigTol);
    // The second road direction shows that the tilt follows the road and is not a turn about the
    // world's x axis.
    EXPECT_VEC3_NEAR(CameraRigMath::TiltedForward({0, 1, 0}, {1, 0, 0}, 15),
                     {std::cos(a), -std::sin(a), 0}, kRigTol);
}

TEST(CameraRigMathTest, PlayingFramesRoadBandLookAheadAndBallBox) {
    CameraRigMath::Inputs in = TurnedRoad();
    const Vec3 C = in.roadCenter, P = in.viewPosition, X = in.roadXAxis, Y = in.roadYAxis,
               Z = in.roadZAxis;
    CameraRigMath::Framing fr = CameraRigMath::Frame(in, 1, 100);
    // The argument 1 is the half extent beside the ball and 100 the look-ahead along the road. On
    // this road C - X * 5 is (40, 1, 12) and P + Z * 100 is (140, 1.5, 9).
    ExpectPoints(fr.points, {C - X * 5, C + X * 5, P + Z * 100, P - X, P + X, P - Y * 2, P + Y * 2,
                             P - Z * 2, P + Z * 2});
    EXPECT_VEC3_NEAR(fr.forward, CameraRigMath::TiltedForward(Y, Z, 15), kRigTol);
}

TEST(CameraRigMathTest, DeadBallFramesRoadCentreAndAWideBox) {
    CameraRigMath::Inputs in = TurnedRoad();
    in.dead = true;
    in.beyondGoalLine = true;  // death wins
    const Vec3 C = in.roadCenter, P = in.viewPosition, X = in.roadXAxis, Y = in.roadYAxis,
               Z = in.roadZAxis;
    CameraRigMath::Framing fr = CameraRigMath::Frame(in, 1, 100);
    // There is no look-ahead point here, and the half extent passed in as 1 is raised to 5.
    ExpectPoints(fr.points, {C, P - X * 5, P + X * 5, P - Y * 2, P + Y * 2, P - Z * 2, P + Z * 2});
    EXPECT_FLOAT_EQ(fr.halfExtent, 5);
    // A box already wider than 5 stays as it is.
    EXPECT_FLOAT_EQ(CameraRigMath::Frame(in, 6.5f, 100).halfExtent, 6.5f);
}

TEST(CameraRigMathTest, BeyondGoalLineFramesAheadOfTheBall) {
    CameraRigMath::Inputs in = TurnedRoad();
    in.beyondGoalLine = true;
    const Vec3 P = in.viewPosition, X = in.roadXAxis, Y = in.roadYAxis, Z = in.roadZAxis;
    CameraRigMath::Framing fr = CameraRigMath::Frame(in, 3.5f, 100);
    // The look-ahead is a fixed 30 instead of the 100 passed in. The 5 unit band is centred on the
    // ball, and the caller's 3.5 is framed in addition to it.
    ExpectPoints(fr.points, {P + Z * 30, P - X * 5, P + X * 5, P - X * 3.5f, P + X * 3.5f,
                             P - Y * 2, P + Y * 2, P - Z * 2, P + Z * 2});
    EXPECT_VEC3_NEAR(fr.forward, CameraRigMath::TiltedForward(Y, Z, 24.87f), kRigTol);
}

TEST(CameraRigMathTest, EachCaseSetsItsLens) {
    struct Case {
        bool dead, beyond;
        float stiffness, nearClip, tilt, fov;
    };
    // Death changes only the stiffness, from 2 to 4. Passing the goal line keeps the stiffness but
    // brings the near plane closer, tilts further and widens the lens.
    for (Case c : {Case{false, false, 2, 20, 15, 25}, Case{true, false, 4, 20, 15, 25},
                   Case{false, true, 2, 5, 24.87f, 46.3f}}) {
        CameraRigMath::Inputs in = TurnedRoad();
        in.dead = c.dead;
        in.beyondGoalLine = c.beyond;
        CameraRigMath::Framing fr = CameraRigMath::Frame(in, 1, 100);
        SCOPED_TRACE(testing::Message() << "dead " << c.dead << " beyond " << c.beyond);
        EXPECT_FLOAT_EQ(fr.stiffness, c.stiffness);
        EXPECT_FLOAT_EQ(fr.nearClip, c.nearClip);
        EXPECT_FLOAT_EQ(fr.tiltAngle, c.tilt);
        EXPECT_FLOAT_EQ(fr.fieldOfView, c.fov);
    }
}

TEST(CameraRigMathTest, SeaTilesLeapfrogAheadOfTheCamera) {
    GameObject a("SeaA"), b("SeaB");
    a.transform().SetPosition({3, -2, 900});
    b.SetActive(false);
    GameObject* mainSea = &a;
    GameObject* subSea = &b;

    EXPECT_FALSE(CameraRigMath::LeapfrogSea(1250, mainSea, subSea));  // exactly 350: not yet
    EXPECT_EQ(mainSea, &a);

    // The spare tile is switched on and placed 2000 beyond the main one, 900 + 2000 = 2900, taking
    // over its x and y. The pointers then trade places, so the next swap is due past 2900 + 350 =
    // 3250.
    EXPECT_TRUE(CameraRigMath::LeapfrogSea(1251, mainSea, subSea));
    EXPECT_EQ(mainSea, &b);
    EXPECT_EQ(subSea, &a);
    EXPECT_TRUE(b.activeSelf());
    EXPECT_VEC3_NEAR(b.transform().position(), {3, -2, 2900}, kRigTol);

    // Nothing more until the camera passes the new main tile.
    EXPECT_FALSE(CameraRigMath::LeapfrogSea(3000, mainSea, subSea));
    EXPECT_TRUE(CameraRigMath::LeapfrogSea(3251, mainSea, subSea));
    EXPECT_EQ(mainSea, &a);
    EXPECT_VEC3_NEAR(a.transform().position(), {3, -2, 4900}, kRigTol);
}

TEST(CameraRigMathTest, SeaLeapfrogNeedsBothTiles) {
    GameObject a("SeaA");
    GameObject* mainSea = &a;
    GameObject* subSea = nullptr;
    // The camera is far past the threshold, so only the missing second tile holds the swap back.
    // Swapping anyway would leave the main pointer null.
    EXPECT_FALSE(CameraRigMath::LeapfrogSea(5000, mainSea, subSea));
    EXPECT_EQ(mainSea, &a);
}

}  // namespace
