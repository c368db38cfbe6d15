/*
 * Turns framing requests into goals and moves the current view towards them. The constructor seeds
 * both from the camera; the two fits solve for a camera place in a view-aligned frame and write
 * only the position and look-at goals. UpdateInterpolation eases every current value by one step,
 * while Converge jumps straight to the goals, and both pass the result to the control transform
 * through Apply.
 */
#include "camera/CameraController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace vantu {

using platform::Vec3;

namespace {

// pi/180 as the single-precision constant the framing rules are tuned with.
constexpr float kDegToRad = 0.017453292f;
constexpr float kFloatMax = std::numeric_limits<float>::max();

float TanHalfFov(float fieldOfView) { return std::tan(fieldOfView * 0.5f * kDegToRad); }

}  // namespace

CameraController::CameraController(platform::Camera* camera_,
                                   platform::Transform* controlTransform_, bool processFov_)
    : controlTransform(controlTransform_), camera(camera_), processFov(processFov_) {
    // Without a camera, goals and current values keep their zero defaults and both fits return
    // early.
    if (!camera) {
        platform::Log::Error("CameraController: no camera");
        return;
    }
    const platform::Transform& t = camera->transform();
    position = _positionGoal = t.position();
    target = _targetGoal = position + t.forward();
    upVector = _upVectorGoal = t.up();
    _fieldOfViewGoal = camera->fieldOfView;
}

Vec3 CameraController::ViewFrame::ToLocal(Vec3 p) const {
    Vec3 d = p - origin;
    return {platform::Dot(d, x), platform::Dot(d, y), platform::Dot(d, z)};
}

Vec3 CameraController::ViewFrame::ToWorld(Vec3 p) const {
    return origin + x * p.x + y * p.y + z * p.z;
}

// The axes come out orthonormal, which lets ToLocal undo ToWorld with plain dot products. forward
// must not be parallel to world up, as the cross product then gives no sideways axis.
CameraController::ViewFrame CameraController::MakeFrame(Vec3 origin, Vec3 forward) {
    ViewFrame f;
    f.origin = origin;
    f.z = platform::Normalize(forward);
    f.x = platform::Normalize(platform::Cross(Vec3::Up(), f.z));
    f.y = platform::Cross(f.z, f.x);
    return f;
}

bool CameraController::MarginsLeaveRoom(float a, float b, const char* pair) {
    if (a + b < 1.0f) return true;
    // Opposite margins that meet leave no view to fit into; keep the last good goals.
    if (!_marginErrorLogged) {
        platform::Log::Error(std::string("CameraController: ") + pair +
                             " margins sum to 1 or more: " + std::to_string(a + b));
        // One flag serves both margin pairs, so a bad setting repeated each frame logs once per
        // controller.
        _marginErrorLogged = true;
    }
    return false;
}

void CameraController::FitByMove(Vec3 forward, float topMargin, float bottomMargin,
                                 float leftMargin, float rightMargin,
                                 const std::vector<Vec3>& points) {
    if (!camera) return;
    if (!MarginsLeaveRoom(leftMargin, rightMargin, "left and right") ||
        !MarginsLeaveRoom(topMargin, bottomMargin, "top and bottom"))
        return;
    // Reads the camera's present field of view, not its goal, so a fit repeated while the lens
    // eases gives a new distance.
    const float tanV = TanHalfFov(camera->fieldOfView);
    const float tanH = tanV * camera->GetAspect();
    const ViewFrame frame = MakeFrame(camera->transform().position(), forward);

    float minLeft = kFloatMax, maxRight = -kFloatMax, minBottom = kFloatMax, maxTop = -kFloatMax;
    float xL = 0, zL = 0, xR = 0, zR = 0, yB = 0, zB = 0, yT = 0, zT = 0;
    // Keeps, for each view edge, the point furthest out along that edge's slope, so depth counts
    // as well as offset. An empty list leaves the zeros, which solve to the camera's present
    // position.
    for (Vec3 world : points) {
        Vec3 p = frame.ToLocal(world);
        if (float v = p.x + tanH * p.z; v < minLeft) {
            minLeft = v;
            xL = p.x;
            zL = p.z;
        }
        if (float v = p.x - tanH * p.z; v > maxRight) {
            maxRight = v;
            xR = p.x;
            zR = p.z;
        }
        if (float v = p.y + tanV * p.z; v < minBottom) {
            minBottom = v;
            yB = p.y;
            zB = p.z;
        }
        if (float v = p.y - tanV * p.z; v > maxTop) {
            maxTop = v;
            yT = p.y;
            zT = p.z;
        }
    }

    const float sL = (leftMargin * 2 - 1) * tanH;
    const float sR = (1 - rightMargin * 2) * tanH;
    const float sB = (bottomMargin * 2 - 1) * tanV;
    const float sT = (1 - topMargin * 2) * tanV;

    // Finds where the two margin lines through the extreme points cross. With no margins, tanH 0.5
    // and points at x -4 and 4, z 10, C is 1 and B is -1, so X is 0 and Zh is 2. The margin check
    // keeps the divisors from being zero.
    const float C = xL - sL * zL;
    const float B = xR - sR * zR;
    const float X = (sL * B - sR * C) / (sL - sR);
    const float Zh = (B - C) / (sL - sR);
    const float A = yB - sB * zB;
    const float V = yT - sT * zT;
    const float Y = (sB * V - sT * A) / (sB - sT);
    const float Zv = (V - A) / (sB - sT);

    // The smaller z lies further back, so the axis that needs more distance decides.
    _positionGoal = frame.ToWorld({X, Y, std::min(Zh, Zv)});
    _targetGoal = _positionGoal + forward;
}

void CameraController::FitByMoveSphere(Vec3 forward, Vec3 center, float radius, float topMargin,
                                       float bottomMargin) {
    if (!camera) return;
    if (!MarginsLeaveRoom(topMargin, bottomMargin, "top and bottom")) return;
    const float tanV = TanHalfFov(camera->fieldOfView);
    const float tanH = tanV * camera->GetAspect();
    const ViewFrame frame = MakeFrame(center, forward);
    // l is half the view height at the centre's depth. Radius 3 with margins 0.3 top and 0.1
    // bottom gives l 5 and s 1: the view spans -4 to 6, leaving 3 above the sphere and 1 below.
    const float l = radius / (1 - bottomMargin - topMargin);
    const float d = std::max(l / tanV, radius / tanH);
    const float s = (topMargin - bottomMargin) * l;
    _positionGoal = frame.ToWorld({0, s, -d});
    _targetGoal = frame.ToWorld({0, s, 0});
}

void CameraController::UpdateInterpolation(float deltaTime) {
    const float k = _stiffness;
    const float step = deltaTime * k;

    const Vec3 p0 = position;
    position = p0 + (_positionGoal - p0) * step;

    // Measured from p0 because position has already moved; the old view direction needs the old
    // camera place.
    const Vec3 a = target - p0;
    const float c = platform::Length(a);
    const Vec3 b = _targetGoal - _positionGoal;
    const float e = platform::Length(b);
    const Vec3 from = platform::Normalize(a);
    const Vec3 to = platform::Normalize(b);
    // The look-at point swings around the camera instead of sliding through it.
    Vec3 n;
    if (platform::SqrLength(from) == 0) {
        // A collapsed view has no direction to turn from; take the goal's.
        n = to;
    } else {
        platform::Quat q = platform::FromToRotation(from, to);
        platform::Quat part = platform::Slerp(platform::Quat::Identity(), q, std::min(step, 1.0f));
        n = platform::Normalize(part * from);
    }
    // Distance eases apart from direction, so a turn does not shorten the view.
    const float distance = c + (e - c) * step;
    target = position + n * distance;

    upVector = upVector + (_upVectorGoal - upVector) * step;
    Apply(upVector);

    if (processFov && camera) {
        float fov = camera->fieldOfView;
        camera->fieldOfView = fov + k * ((_fieldOfViewGoal - fov) * deltaTime);
    }
}

void CameraController::Converge() {
    position = _positionGoal;
    target = _targetGoal;
    upVector = _upVectorGoal;
    if (camera) camera->fieldOfView = _fieldOfViewGoal;
    Apply(Vec3::Up());
}

void CameraController::Apply(Vec3 up) {
    // With no control transform the eased values still advance; they are just not shown.
    if (!controlTransform) return;
    controlTransform->SetPosition(position);
    controlTransform->LookAt(target, up);
}

}  // namespace vantu
