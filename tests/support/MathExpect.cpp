/*
 * Compares vectors and rotations within a tolerance and, on a mismatch, builds a message with both
 * values and the distance between them. The macros in the header wrap these results in
 * EXPECT_TRUE.
 */
#include "support/MathExpect.h"

#include <cmath>

namespace testsupport {
namespace {

std::string Text(platform::Vec3 v) {
    return "(" + ::testing::PrintToString(v.x) + ", " + ::testing::PrintToString(v.y) + ", " +
           ::testing::PrintToString(v.z) + ")";
}
std::string Text(platform::Quat q) {
    return "(" + ::testing::PrintToString(q.x) + ", " + ::testing::PrintToString(q.y) + ", " +
           ::testing::PrintToString(q.z) + ", " + ::testing::PrintToString(q.w) + ")";
}

}  // namespace

::testing::AssertionResult Near(platform::Vec3 actual, platform::Vec3 expected, float tolerance) {
    // The differences keep their sign for the message: actual (1, 2, 3) against expected (1, 2,
    // 3.5) is off by (0, 0, -0.5). The limit applies to each axis, not to the length of the
    // difference.
    const float d[] = {actual.x - expected.x, actual.y - expected.y, actual.z - expected.z};
    // Written so that a NaN anywhere fails.
    if (std::fabs(d[0]) <= tolerance && std::fabs(d[1]) <= tolerance &&
        std::fabs(d[2]) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << Text(actual) << " is not within " << tolerance << " of " << Text(expected)
           << ": off by " << Text(platform::Vec3(d[0], d[1], d[2]));
}

::testing::AssertionResult RotationNear(platform::Quat actual, platform::Quat expected,
                                        float degrees) {
    const float angle = platform::Angle(actual, expected);
    // A NaN angle makes this comparison false and so ends in the failure below.
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(actual) << " is " << angle << " degrees from "
                                         << Text(expected) << ", more than " << degrees;
}

}  // namespace testsupport
