#include "game/GameCameraRig.h"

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
    if (!_cameraControllDisabled) controller.ManualUpdate(deltaTime);

    CameraRigMath::LeapfrogSea(_mainCamera->transform().position().z, _mainSea, _subSea);
}

void GameCameraRig::PlaceForNewLevel(const Inputs& in) {
    UpdateCamera(in, 0);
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
