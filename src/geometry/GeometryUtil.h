/*
 * Offers the nearest position on a line as a time, meaning a multiple of lineVector: 0 is
 * lineBegin and 1 is lineBegin + lineVector. The functions are static and come in 2D and 3D pairs.
 */
#pragma once
// Nearest points on lines and line segments. A zero lineVector is a single point, so its
// nearest time is 0.
#include "platform/core/Math.h"

namespace vantu {

class GeometryUtil {
public:
    // The line is endless here, so the time may be negative or above 1.
    static float GetNearestTimeInLine(platform::Vec2 lineBegin, platform::Vec2 lineVector,
                                      platform::Vec2 point);
    static float GetNearestTimeInLine(platform::Vec3 lineBegin, platform::Vec3 lineVector,
                                      platform::Vec3 point);
    // lineVector reaches from one end of the segment to the other; it is not the end position.
    static float GetNearestTimeInLineSegment(platform::Vec2 lineBegin, platform::Vec2 lineVector,
                                             platform::Vec2 point);
    static float GetNearestTimeInLineSegment(platform::Vec3 lineBegin, platform::Vec3 lineVector,
                                             platform::Vec3 point);
    // Returns the position itself, which is lineBegin when lineVector is zero.
    static platform::Vec2 GetNearestInLineSegment(platform::Vec2 lineBegin,
                                                  platform::Vec2 lineVector, platform::Vec2 point);
    static platform::Vec3 GetNearestInLineSegment(platform::Vec3 lineBegin,
                                                  platform::Vec3 lineVector, platform::Vec3 point);
};

}  // namespace vantu
