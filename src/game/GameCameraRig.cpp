/*
 * Frames the road around the ball and moves the scene camera through a vantu::CameraController,
 * which CreateController has to make first. Each UpdateCamera takes the last shake off, sets the
 * controller's goals from the inputs, lets it move the camera, shifts the sea tiles and lays the
 * new shake on top. The bending state in _curvature carries over from call to call until
 * PlaceForNewLevel zeroes it.
 */
#include "game/GameCameraRig.h"

#include <cmath>

#include "game/HitEffects.h"

#include "platform/core/FieldVisitor.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"

namespace tumblix {

using vantu::CameraRigMath;

void GameCameraRig::Reflect(platform::FieldVisitor& v) {
    v("_mainCamera", _mainCamera);
    v("_lookAheadDistance", _lookAheadDistance);
    v("_cameraTopMargin", _cameraTopMargin);
    v("_cameraBottomMargin", _cameraBottomMargin);
    v("_cameraLeftMargin", _cameraLeftMargin);
    v("_cameraRightMargin", _cameraRightMargin);
    v("_curvatureBlend", _curvatureBlend);
    v("_cameraControllDisabled", _cameraControllDisabled);
    v("_mainSea", _mainSea);
    v("_subSea", _subSea);
}

// Without a main camera this logs an error and leaves the controller null, which turns every later
// UpdateCamera into an early return.
void GameCameraRig::CreateController() {
    if (!_mainCamera) {
        platform::Log::Error("GameCameraRig: the scene has no main camera");
        return;
    }
    _cameraController =
        std::make_unique<vantu::CameraController>(_mainCamera, &_mainCamera->transform(), true);
}

void GameCameraRig::UpdateCamera(const Inputs& in, float deltaTime) {
    if (!_cameraController || !_mainCamera) return;
    // This has to come first: the controller moves this same transform, so an offset left on it
    // would be taken for the camera's real position and build up from frame to frame.
    TakeOffShake();
    float f = CameraRigMath::LateralHalfExtent(in.roadWidth);
    f += CameraRigMath::BendingTerm(in, _curvatureBlend, deltaTime, _curvature);
    CameraRigMath::Framing framing = CameraRigMath::Frame(in, f, _lookAheadDistance);

    vantu::CameraController& controller = *_cameraController;
    controller.SetStiffness(framing.stiffness);
    controller.FitByMove(framing.forward, _cameraTopMargin, _cameraBottomMargin, _cameraLeftMargin,
                         _cameraRightMargin, framing.points);
    controller.SetFieldOfViewGoal(framing.fieldOfView);
    _mainCamera->nearClipPlane = framing.nearClip;
    _mainCamera->farClipPlane = CameraRigMath::kFarClip;
    // With the rig disabled the goals and clip planes are still set, but the controller does not
    // step; the sea and the shake carry on.
    if (!_cameraControllDisabled) controller.ManualUpdate(deltaTime);

    // The sea follows the camera's z before the shake is added, so a jolt cannot make the tiles
    // change places.
    CameraRigMath::LeapfrogSea(_mainCamera->transform().position().z, _mainSea, _subSea);
    ApplyShake(in.viewPosition, deltaTime);
}

platform::Vec3 GameCameraRig::CameraPosition() const {
    return _mainCamera ? _mainCamera->transform().position() : platform::Vec3{};
}

void GameCameraRig::TakeOffShake() {
    if (!_shaken) return;
    _shaken = false;
    // Back to exactly where the rig left it, not to a sum that rounds differently.
    if (_mainCamera) _mainCamera->transform().SetPosition(_restPosition);
}

void GameCameraRig::ApplyShake(platform::Vec3 ball, float deltaTime) {
    CameraShake& shake = HitEffects::Shared().shake();
    // Stepped ahead of the early returns, so a shake keeps running out even in frames that cannot
    // show it.
    shake.Step(deltaTime);
    if (!shake.active() || !_mainCamera) return;
    // The shake is a share of the screen height; at the ball's depth that many units.
    const platform::Transform& t = _mainCamera->transform();
    float depth = platform::Dot(ball - t.position(), t.forward());
    // A ball level with the camera or behind it gives no usable view height; _shaken stays false
    // and restPosition() then reports the camera itself.
    if (depth <= 0) return;
    // With a 60 degree field of view and the ball 10 units ahead, the view is 2 * 10 * tan(30°),
    // about 11.5 units high, so an offset of 0.02 moves the camera about 0.23 units.
    float viewHeight = 2 * depth * std::tan(_mainCamera->fieldOfView * platform::kDeg2Rad * 0.5f);
    platform::Vec2 o = shake.Offset();
    _restPosition = t.position();
    _shakeOffset = (t.right() * o.x + t.up() * o.y) * viewHeight;
    _shaken = true;
    _mainCamera->transform().SetPosition(_restPosition + _shakeOffset);
}

void GameCameraRig::PlaceForNewLevel(const Inputs& in) {
    // Clearing comes before UpdateCamera, which ends by applying whatever shake is still active.
    HitEffects::Shared().Clear();
    UpdateCamera(in, 0);
    // Converge follows the update because UpdateCamera has just set the goals it settles on.
    if (_cameraController) _cameraController->Converge();
    _curvature = 0;
}

void GameCameraRig::ResetSea() {
    if (_mainSea) {
        platform::Vec3 p = _mainSea->transform().position();
        _mainSea->transform().SetPosition({p.x, p.y, 900});
    }
    if (_subSea) _subSea->SetActive(false);
}

}  // namespace tumblix
