#pragma once
// A camera object with a fixed lens, placed and aimed: the eye of the camera and framing
// tests. Header-only, so only the tests that use it link the renderer.
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/render/Camera.h"

namespace testsupport {

struct CameraFixture {
    platform::GameObject object;
    platform::Camera* camera;

    explicit CameraFixture(float fieldOfView = 90, float aspect = 1, platform::Vec3 position = {},
                           platform::Quat rotation = platform::Quat::Identity(),
                           const std::string& name = "Camera")
        : object(name) {
        camera = object.AddComponent<platform::Camera>();
        camera->fieldOfView = fieldOfView;
        camera->aspect = aspect;
        object.transform().SetPositionAndRotation(position, rotation);
    }
    platform::Transform& transform() { return object.transform(); }
};

}  // namespace testsupport
