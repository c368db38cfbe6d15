#pragma once
// A perspective camera looking along its transform's +z. Screen points are pixels from the
// bottom-left corner of the window.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Material;

class Camera : public ComponentT<Camera> {
public:
    static constexpr const char* kTypeName = "Camera";

    struct Ray {
        Vec3 origin;
        Vec3 direction;
        Vec3 GetPoint(float d) const { return origin + direction * d; }
    };

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // 0 follows the window's shape.
    float aspect = 0.0f;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    // With a sky the background is a gradient from backgroundColor at the horizon to the
    // sky's colour at the top of the view ("skyMaterial": a material's resource path).
    std::shared_ptr<Material> sky;
    bool postProcessing = false;
    // Lower depths draw first when several cameras are active.
    float depth = 0;

    float GetAspect() const;
    Mat4 projectionMatrix() const;
    Mat4 worldToCameraMatrix() const;
    // x, y in pixels, z the distance in front of the camera (negative behind it).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // Viewport coordinates 0..1.
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Ray ScreenPointToRay(Vec3 screen) const;

    void Reflect(FieldVisitor& v) override;

    // The camera tagged "MainCamera", else the first active camera; null when none.
    static Camera* main();

private:
    std::string _skyPath;
};

}  // namespace platform
