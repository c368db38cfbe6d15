#pragma once
// Vector and rotation comparisons with a tolerance. The macros report at the caller's line
// with both values; braced vectors may be passed as they are.
#include <gtest/gtest.h>

#include "platform/core/Math.h"

namespace testsupport {

// Every component within `tolerance` of the expected one.
::testing::AssertionResult Near(platform::Vec3 actual, platform::Vec3 expected, float tolerance);
// The same rotation within `degrees` (a quaternion and its negation are the same rotation).
::testing::AssertionResult RotationNear(platform::Quat actual, platform::Quat expected,
                                        float degrees);

}  // namespace testsupport

// EXPECT_VEC3_NEAR(actual, expected, tolerance)
#define EXPECT_VEC3_NEAR(...) EXPECT_TRUE(::testsupport::Near(__VA_ARGS__))
// EXPECT_ROTATION_NEAR(actual, expected, degrees)
#define EXPECT_ROTATION_NEAR(...) EXPECT_TRUE(::testsupport::RotationNear(__VA_ARGS__))
