/*
 * Converts points between the world, the 0..1 viewport and window pixels for a perspective camera,
 * and finds the camera a frame is drawn with. The matrices are worked out on each call from the
 * transform and the lens fields, so a change to either shows at once. The way out goes through
 * view and clip space to the viewport and then to pixels; the way back casts a ray through a
 * pixel.
 */
#include "platform/render/Camera.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Materials.h"
#include "platform/render/Screen.h"

namespace platform {

float Camera::GetAspect() const {
    if (aspect > 0) return aspect;
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

Mat4 Camera::projectionMatrix() const {
    return Mat4::Perspective(fieldOfView, GetAspect(), nearClipPlane, farClipPlane);
}

Mat4 Camera::worldToCameraMatrix() const {
    return Mat4::View(transform().position(), transform().rotation());
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vec4 clip = projectionMatrix() * Vec4(view, 1);
    // A point in the eye's own plane has w 0; the tiny divisor avoids dividing by zero.
    float w = clip.w != 0 ? clip.w : 1e-6f;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 v = WorldToViewportPoint(world);
    return {v.x * Screen::width(), v.y * Screen::height(), v.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    Ray r = ScreenPointToRay(screen);
    Vec3 fwd = transform().forward();
    float along = Dot(r.direction, fwd);
    return r.origin + r.direction * (along != 0 ? screen.z / along : 0);
}

Camera::Ray Camera::ScreenPointToRay(Vec3 screen) const {
    // Pixels become -1..1: x 600 in a window 800 wide gives 0.5.
    float nx = screen.x / Screen::width() * 2 - 1, ny = screen.y / Screen::height() * 2 - 1;
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    Vec3 local{nx * t * GetAspect(), ny * t, 1};
    Vec3 dir = Normalize(transform().rotation() * local);
    Vec3 eye = transform().position();
    // The z of the normalised local direction is the cosine to the view axis; dividing by it puts
    // the origin on the near plane.
    return {eye + dir * (nearClipPlane / Dot(Normalize(local), Vec3{0, 0, 1})), dir};
}

void Camera::Reflect(FieldVisitor& v) {
    v("fieldOfView", fieldOfView);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("aspect", aspect);
    v("backgroundColor", backgroundColor);
    v("postProcessing", postProcessing);
    v("depth", depth);
    std::string before = _skyPath;
    v("skyMaterial", _skyPath);
    // Reloads only when the visitor changed the path, so merely reading the fields keeps the
    // material.
    if (_skyPath != before) sky = _skyPath.empty() ? nullptr : Materials::Load(_skyPath);
}

Camera* Camera::main() {
    Scene* s = Scene::Current();
    if (!s) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : s->CachedObjectsOfType<Camera>()) {
        if (!c->enabled()) continue;
        if (c->gameObject()->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

}  // namespace platform
