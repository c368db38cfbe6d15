#pragma once
// The scene controller's camera rig: the fields Main keeps for its camera and the per-frame
// UpdateCamera step. Main owns one, lists its fields from its own Reflect (the scene sets them
// under Main's field names), creates the controller at scene start and feeds each call the road
// frame at the ball, the ball's ViewPosition, Dead and BeyondGoalLine, and the
// CameraCurvatureFactor setting.
#include <memory>

#include "camera/CameraController.h"
#include "camera/CameraRigMath.h"
#include "platform/core/Math.h"

namespace platform {
class Camera;
class FieldVisitor;
class GameObject;
}  // namespace platform

namespace tumblix {

class GameCameraRig {
public:
    using Inputs = vantu::CameraRigMath::Inputs;

    void Reflect(platform::FieldVisitor& v);

    // Scene start: a controller over _mainCamera moving the camera's own transform, easing its
    // field of view.
    void CreateController();
    void UpdateCamera(const Inputs& in, float deltaTime);
    // A new level: frame it without easing and forget the previous road's bending.
    void PlaceForNewLevel(const Inputs& in);
    // Level reload: the main sea tile back to z = 900, the other one hidden.
    void ResetSea();

    vantu::CameraController* cameraController() const { return _cameraController.get(); }

    platform::Camera* _mainCamera = nullptr;
    std::unique_ptr<vantu::CameraController> _cameraController;
    float _lookAheadDistance = 100;
    float _cameraTopMargin = 0;
    float _cameraBottomMargin = 0;
    float _cameraLeftMargin = 0;
    float _cameraRightMargin = 0;
    float _curvatureBlend = 0.25f;
    float _curvature = 0;
    bool _cameraControllDisabled = false;
    platform::GameObject* _mainSea = nullptr;
    platform::GameObject* _subSea = nullptr;

    // Where the rig itself put the camera: the shake is added on top for the frame and taken
    // off before the next step, so the controller only ever sees its own positions.
    platform::Vec3 restPosition() const { return _shaken ? _restPosition : CameraPosition(); }
    platform::Vec3 shakeOffset() const { return _shaken ? _shakeOffset : platform::Vec3{}; }

private:
    platform::Vec3 CameraPosition() const;
    void TakeOffShake();
    void ApplyShake(platform::Vec3 ball, float deltaTime);

    platform::Vec3 _restPosition;
    platform::Vec3 _shakeOffset;
    bool _shaken = false;
};

}  // namespace tumblix
