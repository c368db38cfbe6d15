/*
 * Works out what the camera should frame and keeps the sea ahead of it, without holding state of
 * its own. The half-width helpers size the ball's box, Frame turns that size and the ball's state
 * into points, a tilted direction and lens settings, and LeapfrogSea works separately on the
 * caller's two tile pointers.
 */
#include "camera/CameraRigMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/GameObject.h"

namespace vantu {

using platform::Vec3;

namespace {
constexpr float kDegToRad = 0.017453292f;
}  // namespace

// Width 20 gives 3.5, and 24 or more gives 5.5.
float CameraRigMath::LateralHalfExtent(float roadWidth) {
    // Wide roads widen the framing, but only up to a width of 24.
    if (roadWidth > 13) return (std::min(roadWidth, 24.0f) - 13) * 0.5f;
    return 1;
}

float CameraRigMath::BendingTerm(const Inputs& in, float blend, float deltaTime, float& curvature) {
    if (in.cameraCurvatureFactor <= 0) return in.roadCurvature * 5;
    // The exponential makes the easing independent of frame rate: two half steps equal one full
    // step. A blend of 2 over 0.5 s covers about 63% of the gap.
    curvature += (in.roadCurvature - curvature) * (1 - std::exp(-blend * deltaTime));
    return in.cameraCurvatureFactor * curvature;
}

Vec3 CameraRigMath::TiltedForward(Vec3 y, Vec3 z, float degrees) {
    float a = degrees * kDegToRad;
    return z * std::cos(a) - y * std::sin(a);
}

CameraRigMath::Framing CameraRigMath::Frame(const Inputs& in, float halfExtent,
                                            float lookAheadDistance) {
    const Vec3 P = in.viewPosition, X = in.roadXAxis, Y = in.roadYAxis, Z = in.roadZAxis;
    Framing out;
    out.points.reserve(9);
    // Death is tested first, so it wins when the ball is also past the goal line.
    if (in.dead) {
        out.points.push_back(in.roadCenter);
        out.stiffness = 4;
        out.halfExtent = std::max(halfExtent, 5.0f);
        out.nearClip = 20;
        out.tiltAngle = 15;
        out.fieldOfView = 25;
    } else if (in.beyondGoalLine) {
        out.points.push_back(P + Z * 30);
        out.points.push_back(P - X * 5);
        out.points.push_back(P + X * 5);
        out.stiffness = 2;
        out.halfExtent = halfExtent;
        out.nearClip = 5;
        out.tiltAngle = 24.87f;
        out.fieldOfView = 46.3f;
    } else {
        out.points.push_back(in.roadCenter - X * 5);
        out.points.push_back(in.roadCenter + X * 5);
        out.points.push_back(P + Z * lookAheadDistance);
        out.stiffness = 2;
        out.halfExtent = halfExtent;
        out.nearClip = 20;
        out.tiltAngle = 15;
        out.fieldOfView = 25;
    }
    // Read back from out because the dead case may have raised it to 5.
    const float f = out.halfExtent;
    out.points.push_back(P - X * f);
    out.points.push_back(P + X * f);
    out.points.push_back(P - Y * 2);
    out.points.push_back(P + Y * 2);
    out.points.push_back(P - Z * 2);
    out.points.push_back(P + Z * 2);
    out.forward = TiltedForward(Y, Z, out.tiltAngle);
    return out;
}

bool CameraRigMath::LeapfrogSea(float cameraZ, platform::GameObject*& mainSea,
                                platform::GameObject*& subSea) {
    if (!mainSea || !subSea) return false;
    Vec3 mainPosition = mainSea->transform().position();
    if (!(cameraZ > mainPosition.z + kSeaLeadDistance)) return false;
    // With the main tile at z 0, passing 350 puts the other at 2000; after the swap the next move
    // waits for 2350.
    subSea->transform().SetPosition(mainPosition + Vec3{0, 0, kSeaTileSpacing});
    subSea->SetActive(true);
    std::swap(mainSea, subSea);
    return true;
}

}  // namespace vantu
