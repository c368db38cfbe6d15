#pragma once
// The game camera's framing rule: from the road frame at the ball and the ball's state, the
// points to fit, the view direction and the lens settings; plus the sea tiles' leapfrog.
// Pure steps so the scene controller's rig stays a thin caller.
#include <vector>

#include "platform/core/Math.h"

namespace platform {
class GameObject;
}  // namespace platform

namespace vantu {

class CameraRigMath {
public:
    // What the rig reads each frame: the road frame at the ball, the ball and the setting.
    struct Inputs {
        platform::Vec3 roadCenter{};
        platform::Vec3 roadXAxis{1, 0, 0};
        platform::Vec3 roadYAxis{0, 1, 0};
        platform::Vec3 roadZAxis{0, 0, 1};
        float roadWidth = 0;
        float roadCurvature = 0;
        platform::Vec3 viewPosition{};  // the ball's rigid-body object
        bool dead = false;
        bool beyondGoalLine = false;
        float cameraCurvatureFactor = 0;
    };

    struct Framing {
        std::vector<platform::Vec3> points;
        platform::Vec3 forward{};
        float stiffness = 2;
        float halfExtent = 1;  // the ball box's sideways half-width
        float nearClip = 20;
        float tiltAngle = 15;
        float fieldOfView = 25;
    };

    static constexpr float kFarClip = 650;
    static constexpr float kSeaLeadDistance = 350;
    static constexpr float kSeaTileSpacing = 2000;

    // Sideways half-width of the ball's box from the road width alone.
    static float LateralHalfExtent(float roadWidth);
    // What bending adds to the half-width; with a positive factor it first eases `curvature`
    // towards the road's at `blend` per second.
    static float BendingTerm(const Inputs& in, float blend, float deltaTime, float& curvature);
    // Z turned down by `degrees` about X.
    static platform::Vec3 TiltedForward(platform::Vec3 y, platform::Vec3 z, float degrees);
    // The case (dead, past the goal line, playing), its points and lens settings.
    static Framing Frame(const Inputs& in, float halfExtent, float lookAheadDistance);
    // Moves the trailing tile ahead once the camera has passed the main one; swaps the roles.
    static bool LeapfrogSea(float cameraZ, platform::GameObject*& mainSea,
                            platform::GameObject*& subSea);
};

}  // namespace vantu
