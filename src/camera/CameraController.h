#pragma once
// Eases a camera towards goals the game states each frame: position, look-at point, field of
// view and up direction. Framing rules (FitByMove, FitByMoveSphere) only set goals; nothing
// moves until ManualUpdate or Converge.
#include <vector>

#include "platform/core/Math.h"

namespace platform {
class Camera;
class Transform;
}  // namespace platform

namespace vantu {

class CameraController {
public:
    // Goals and current values start at the camera's present state.
    CameraController(platform::Camera* camera, platform::Transform* controlTransform,
                     bool processFov = true);

    platform::Vec3 PositionGoal() const { return _positionGoal; }
    void SetPositionGoal(platform::Vec3 v) { _positionGoal = v; }
    platform::Vec3 TargetGoal() const { return _targetGoal; }
    void SetTargetGoal(platform::Vec3 v) { _targetGoal = v; }
    float FieldOfViewGoal() const { return _fieldOfViewGoal; }
    void SetFieldOfViewGoal(float v) { _fieldOfViewGoal = v; }
    float Stiffness() const { return _stiffness; }
    void SetStiffness(float v) { _stiffness = v; }
    platform::Vec3 UpVectorGoal() const { return _upVectorGoal; }
    void SetUpVectorGoal(platform::Vec3 v) { _upVectorGoal = v; }

    // Margins are fractions of the viewport (0 the edge, 0.5 the middle); each opposite pair
    // must sum to less than 1, otherwise the goals are left as they were.
    void FitByMove(platform::Vec3 forward, float topMargin, float bottomMargin, float leftMargin,
                   float rightMargin, const std::vector<platform::Vec3>& points);
    void FitByMoveSphere(platform::Vec3 forward, platform::Vec3 center, float radius,
                         float topMargin, float bottomMargin);

    void ManualUpdate(float deltaTime) { UpdateInterpolation(deltaTime); }
    void UpdateInterpolation(float deltaTime);
    void Converge();

    platform::Transform* controlTransform = nullptr;
    platform::Camera* camera = nullptr;
    platform::Vec3 position{};
    platform::Vec3 target{};
    platform::Vec3 upVector{};
    bool processFov = true;

private:
    struct ViewFrame {
        platform::Vec3 origin, x, y, z;
        platform::Vec3 ToLocal(platform::Vec3 p) const;
        platform::Vec3 ToWorld(platform::Vec3 p) const;
    };
    static ViewFrame MakeFrame(platform::Vec3 origin, platform::Vec3 forward);
    bool MarginsLeaveRoom(float a, float b, const char* pair);
    void Apply(platform::Vec3 up);

    platform::Vec3 _positionGoal{};
    platform::Vec3 _targetGoal{};
    float _fieldOfViewGoal = 0;
    float _stiffness = 1;
    platform::Vec3 _upVectorGoal{};
    bool _marginErrorLogged = false;
};

}  // namespace vantu
