/*
 * Pins the conventions of the vector, quaternion and matrix code: which way is right, what too
 * short an input gives, and the order in which a transform applies its parts. Results that pass
 * through rounding are compared with a tolerance.
 */
#include <gtest/gtest.h>

#include "platform/core/Math.h"
#include "support/MathExpect.h"

using namespace platform;

TEST(Math, NormalizeGivesZeroAtOrBelowTheThreshold) {
    EXPECT_EQ(Normalize(Vec3{1e-5f, 0, 0}), Vec3{});
    EXPECT_EQ(Normalize(Vec3{0, 0, 0}), Vec3{});
    Vec3 n = Normalize(Vec3{2e-5f, 0, 0});
    EXPECT_NEAR(n.x, 1.0f, 1e-6);
    EXPECT_NEAR(Length(Normalize(Vec3{3, 4, 12})), 1.0f, 1e-6);
}

TEST(Math, CrossAndRightOfForward) {
    EXPECT_EQ(Cross({1, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
    // Right of +z is +x; of +x is -z.
    EXPECT_EQ(RightOf({0, 0, 1}), (Vec3{1, 0, 0}));
    Vec3 r = RightOf({1, 0, 0});
    EXPECT_NEAR(r.z, -1, 1e-6);
    // Straight up has no right-hand side, so the answer is zero and not a NaN.
    EXPECT_EQ(RightOf({0, 1, 0}), Vec3{});
}

TEST(Math, LookRotationPointsForwardAndKeepsUp) {
    // The last direction is almost straight down, close to where forward and up become parallel.
    Vec3 dirs[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, -1, 0.01f}};
    for (Vec3 d : dirs) {
        Quat q = LookRotation(d);
        Vec3 f = q * Vec3::Forward();
        EXPECT_NEAR(Length(f - Normalize(d)), 0, 1e-4) << d.x << "," << d.y << "," << d.z;
        EXPECT_GE((q * Vec3::Up()).y, -1e-4);
    }
}

TEST(Math, EulerRoundTripAndMatrices) {
    Quat q = Euler(30, 45, 60);
    Vec3 e = ToEuler(q);
    // The rotations are compared, not the angles, since different angles can describe one
    // rotation.
    Quat back = Euler(e);
    EXPECT_ROTATION_NEAR(back, q, 0.1f);
    Mat4 m = Mat4::TRS({1, 2, 3}, q, {2, 2, 2});
    Vec3 p{0.5f, -1, 4};
    // Scale comes first, then rotation, then translation.
    Vec3 expected = q * (p * 2.0f) + Vec3{1, 2, 3};
    EXPECT_NEAR(Length(m.MultiplyPoint3x4(p) - expected), 0, 1e-4);
    EXPECT_NEAR(Length(Inverse(m).MultiplyPoint3x4(expected) - p), 0, 1e-4);
    Mat4 view = Mat4::View({0, 0, -10}, Quat::Identity());
    EXPECT_NEAR(view.MultiplyPoint3x4({0, 0, 0}).z, 10, 1e-5);
}
