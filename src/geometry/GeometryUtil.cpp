/*
 * Projects a point onto a line given by a start and a direction vector. One template does the
 * projection for 2D and 3D; the segment versions clamp its result to 0..1, and the point versions
 * turn that time back into a position.
 */
#include "geometry/GeometryUtil.h"

namespace vantu {

using platform::Vec2;
using platform::Vec3;

namespace {

// Dividing by the squared length makes the result a fraction of lineVector, which need not be a
// unit vector. From (0, 0) along (4, 0), the point (3, 5) gives 12 / 16 = 0.75.
template <class V>
float NearestTime(V lineBegin, V lineVector, V point) {
    float lengthSq = platform::Dot(lineVector, lineVector);
    // Avoids 0 / 0 for a line without length.
    if (lengthSq == 0) return 0;
    return -platform::Dot(lineVector, lineBegin - point) / lengthSq;
}

// Times before the start or past the end become that end point.
float ClampTime(float s) { return s < 0 ? 0.0f : (s > 1 ? 1.0f : s); }

}  // namespace

float GeometryUtil::GetNearestTimeInLine(Vec2 lineBegin, Vec2 lineVector, Vec2 point) {
    return NearestTime(lineBegin, lineVector, point);
}
float GeometryUtil::GetNearestTimeInLine(Vec3 lineBegin, Vec3 lineVector, Vec3 point) {
    return NearestTime(lineBegin, lineVector, point);
}
float GeometryUtil::GetNearestTimeInLineSegment(Vec2 lineBegin, Vec2 lineVector, Vec2 point) {
    return ClampTime(NearestTime(lineBegin, lineVector, point));
}
float GeometryUtil::GetNearestTimeInLineSegment(Vec3 lineBegin, Vec3 lineVector, Vec3 point) {
    return ClampTime(NearestTime(lineBegin, lineVector, point));
}
Vec2 GeometryUtil::GetNearestInLineSegment(Vec2 lineBegin, Vec2 lineVector, Vec2 point) {
    return lineBegin + lineVector * GetNearestTimeInLineSegment(lineBegin, lineVector, point);
}
Vec3 GeometryUtil::GetNearestInLineSegment(Vec3 lineBegin, Vec3 lineVector, Vec3 point) {
    return lineBegin + lineVector * GetNearestTimeInLineSegment(lineBegin, lineVector, point);
}

}  // namespace vantu
