/*
 * Checks the nearest point on a line and on a segment, in 2D and again in 3D. One table drives
 * both: the time counts in lengths of the vector, and the segment variants clamp it to 0 to 1.
 */
#include <gtest/gtest.h>

#include "geometry/GeometryUtil.h"

using platform::Vec2;
using platform::Vec3;
using vantu::GeometryUtil;

TEST(GeometryUtil, NearestOnLinesAndSegments) {
    struct Case {
        Vec2 begin, vector, point;
        float line, segment;
        Vec2 nearest;
    } cases[] = {
        {{0, 0}, {2, 0}, {3, 1}, 1.5f, 1, {2, 0}},
        {{0, 0}, {2, 0}, {1, 5}, 0.5f, 0.5f, {1, 0}},
        {{1, 1}, {0, 2}, {7, -3}, -2, 0, {1, 1}},
        {{1, 1}, {0, 0}, {7, -3}, 0, 0, {1, 1}},  // a point, not a line
    };
    for (const Case& c : cases) {
        // The first row gives (3 * 2 + 1 * 0) / 4 = 1.5 on the line, which the segment cuts to 1,
        // so the nearest point is (2, 0).
        EXPECT_FLOAT_EQ(GeometryUtil::GetNearestTimeInLine(c.begin, c.vector, c.point), c.line);
        EXPECT_FLOAT_EQ(GeometryUtil::GetNearestTimeInLineSegment(c.begin, c.vector, c.point),
                        c.segment);
        EXPECT_EQ(GeometryUtil::GetNearestInLineSegment(c.begin, c.vector, c.point), c.nearest);
        // The same in 3D, lifted off the xy plane.
        Vec3 b{c.begin.x, c.begin.y, 4}, v{c.vector.x, c.vector.y, 0}, p{c.point.x, c.point.y, 9};
        EXPECT_FLOAT_EQ(GeometryUtil::GetNearestTimeInLine(b, v, p), c.line);
        EXPECT_EQ(GeometryUtil::GetNearestInLineSegment(b, v, p),
                  Vec3(c.nearest.x, c.nearest.y, 4));
    }
    EXPECT_FLOAT_EQ(GeometryUtil::GetNearestTimeInLine(Vec3{0, 0, 0}, Vec3{1, 1, 1}, Vec3{1, 2, 3}),
                    2);
}
