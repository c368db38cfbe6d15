/*
 * Resamples a polyline by tracking the current segment, the distance walked into it and the
 * distance left to the next point. Each pass either emits a point or moves on to the next segment.
 */
#include "geometry/PathPointEqualizer.h"

#include <string>

#include "geometry/NumberFormat.h"
#include "platform/core/Log.h"

namespace vantu {

using platform::Vec3;

std::vector<Vec3> PathPointEqualizer::Equalize(const std::vector<Vec3>& points, float stepLength) {
    std::vector<Vec3> result;
    const size_t count = points.size();
    if (count < 2) return result;
    result.push_back(points[0]);

    size_t segment = 0;
    float walked = 0;              // distance already walked into the current segment
    float remaining = stepLength;  // distance to the next point
    int steps = 0;
    auto tooLong = [&](int where, float segmentLength) {
        platform::Log::Error(
            "TooLongPath(" + std::to_string(where) + ") " + std::to_string(segment) + "/" +
            std::to_string(count) + "\t " + NumberFormat::General(walked) + "\t " +
            NumberFormat::General(stepLength) + "  --  " + NumberFormat::General(remaining) + " " +
            NumberFormat::General(segmentLength));
    };
    while (segment + 1 < count) {
        const Vec3 a = points[segment];
        const Vec3 b = points[segment + 1];
        const float length = platform::Distance(a, b);
        // The strict test leaves a point that falls on a segment's end to the next segment, where
        // it comes out at the start; at the path's end it is dropped.
        if (walked + remaining < length) {
            walked += remaining;
            result.push_back(platform::Lerp(a, b, platform::Clamp01(walked / length)));
            remaining = stepLength;
            // Also ends a walk with step length 0, which would otherwise emit the same point
            // forever.
            if (++steps >= kMaxSteps) {
                tooLong(0, length);
                break;
            }
        } else {
            // The unused rest carries over corners. With two segments of 3 and a step of 2, the
            // first leaves remaining = 1, so the next point lies 1 into the second.
            remaining -= length - walked;
            walked = 0;
            ++segment;
            if (++steps >= kMaxSteps) {
                tooLong(1, length);
                break;
            }
        }
    }
    return result;
}

}  // namespace vantu
