#include "game/PlayerHighlight.h"

#include <algorithm>
#include <cmath>

#include "game/GameRuleUtilities.h"
#include "game/PlayerObj.h"
#include "platform/core/GameObject.h"
#include "platform/core/MeshData.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"

namespace tumblix {

using platform::GameObject;
using platform::Vec3;

namespace {
// A white band with a dark rim: one of the two stands out on every ball colour, on the
// white road and on the sea. The label is as dark as the rim: it floats over the road.
constexpr platform::Color kRingColor{1.0f, 1.0f, 1.0f, 1.0f};
constexpr platform::Color kLabelColor{0.10f, 0.13f, 0.30f, 1.0f};
// The ring's bands, in ball radii; the inner edge hides behind the ball.
constexpr float kRingInner = 0.92f, kRingMiddle = 1.1f, kRingOuter = 1.2f;

GameObject* AddRing(platform::Scene& scene, GameObject* parent, const char* name, float inner,
                    float outer, platform::Color color) {
    GameObject* ring = scene.CreateObject(name, parent);
    ring->AddComponent<platform::MeshFilter>()->SetMesh(
        PlayerHighlight::RingMesh(inner, outer, 48));
    auto material = std::make_shared<platform::Material>(name, "Unlit");
    material->SetColor(color);
    auto* renderer = ring->AddComponent<platform::MeshRenderer>();
    renderer->SetMaterial(material);
    renderer->castShadows = false;
    renderer->receiveShadows = false;
    return ring;
}
}  // namespace

std::shared_ptr<platform::MeshData> PlayerHighlight::RingMesh(float inner, float outer,
                                                              int segments) {
    auto mesh = std::make_shared<platform::MeshData>();
    mesh->name = "PlayerRing";
    segments = std::max(3, segments);
    for (int side = 0; side < 2; ++side) {
        // Both faces, so the ring shows whichever way the renderer culls.
        const float nz = side == 0 ? -1.0f : 1.0f;
        const uint16_t base = uint16_t(mesh->positions.size());
        for (int i = 0; i <= segments; ++i) {
            const float a = 6.2831853f * float(i) / float(segments);
            const float c = std::cos(a), s = std::sin(a);
            for (float r : {inner, outer}) {
                mesh->positions.push_back({c * r, s * r, 0});
                mesh->normals.push_back({0, 0, nz});
                mesh->tangents.push_back({1, 0, 0, 1});
                mesh->uv.push_back({float(i) / float(segments), r == inner ? 0.0f : 1.0f});
            }
        }
        for (int i = 0; i < segments; ++i) {
            const uint16_t a = uint16_t(base + 2 * i), b = uint16_t(a + 1), c = uint16_t(a + 2),
                           d = uint16_t(a + 3);
            if (side == 0)
                mesh->indices.insert(mesh->indices.end(), {a, b, c, c, b, d});
            else
                mesh->indices.insert(mesh->indices.end(), {a, c, b, c, d, b});
        }
    }
    return mesh;
}

void PlayerHighlight::Create(GameObject* parent) {
    platform::Scene* scene = parent ? parent->scene() : platform::Scene::Current();
    if (!scene) return;
    GameObject* root = scene->CreateObject("PlayerHighlight", parent);
    GameObject* label = scene->CreateObject("Label", root);
    _text = label->AddComponent<platform::TextMesh>();
    _text->fontSize = 96;
    _text->color = kLabelColor;
    // One object for both bands, so they move as one.
    GameObject* ring = scene->CreateObject("Ring", root);
    AddRing(*scene, ring, "RingBand", kRingInner, kRingMiddle, kRingColor);
    AddRing(*scene, ring, "RingRim", kRingMiddle, kRingOuter, kLabelColor);
    _root = platform::ObjectHandle(root);
    _label = platform::ObjectHandle(label);
    _ring = platform::ObjectHandle(ring);
    _shown.clear();
}

GameObject* PlayerHighlight::label() const { return _label.Get(); }
GameObject* PlayerHighlight::ring() const { return _ring.Get(); }

void PlayerHighlight::Hide() {
    if (GameObject* root = _root.Get()) root->SetActive(false);
}

void PlayerHighlight::Follow(GameObject* parent, const PlayerObj* player,
                             const platform::Camera* camera) {
    GameObject* visual = player ? player->currentBall() : nullptr;
    if (!visual || !visual->activeInHierarchy() || !camera || player->Dead) {
        Hide();
        return;
    }
    if (!_root.Get()) Create(parent);
    GameObject* root = _root.Get();
    GameObject* label = _label.Get();
    GameObject* ring = _ring.Get();
    if (!root || !label || !ring) return;
    root->SetActive(true);

    const Vec3 centre = visual->transform().position();
    const float radius = std::max(0.05f, visual->transform().lossyScale().x * 0.5f);
    const platform::Transform& eye = camera->gameObject()->transform();
    const Vec3 eyePos = eye.position();
    Vec3 camUp = eye.up();
    Vec3 toBall = platform::Normalize(centre - eyePos);
    if (platform::SqrLength(toBall) == 0.0f) toBall = eye.forward();
    // Both faces look back along the line of sight, upright to the camera: the text faces
    // its object's -z, so +z points away from the eye.
    const platform::Quat facing = platform::LookRotation(toBall, camUp);

    ring->transform().SetPositionAndRotation(centre, facing);
    ring->transform().SetLocalScale({radius, radius, radius});

    // The upright number floats just above the ball, where nothing the ball carries covers it.
    const float size = std::clamp(radius * 1.1f, 0.7f, 3.0f);
    const Vec3 up = facing * Vec3::Up();
    const Vec3 at = centre + up * (radius * kRingOuter + size * 0.5f);
    const Vec3 toLabel = platform::Normalize(at - eyePos);
    label->transform().SetPositionAndRotation(
        at, platform::LookRotation(platform::SqrLength(toLabel) > 0 ? toLabel : toBall, camUp));
    _text->characterSize = size;
    const std::string text = GameRuleUtilities::LogNumberToString(player->logNumber);
    if (text != _shown) {
        _text->text = text;
        _shown = text;
    }
}

float PlayerHighlight::FacingErrorDegrees(const GameObject& face, const platform::Camera& camera) {
    const platform::Transform& eye = camera.gameObject()->transform();
    const Vec3 toEye = platform::Normalize(eye.position() - face.transform().position());
    const Vec3 normal = face.transform().rotation() * Vec3{0, 0, -1};
    auto angle = [](Vec3 a, Vec3 b) {
        const float d = std::clamp(platform::Dot(a, b), -1.0f, 1.0f);
        return std::acos(d) * 57.29578f;
    };
    // Upright: the face's up and the camera's up agree once both are seen along the view.
    const Vec3 faceUp = face.transform().up();
    const Vec3 upOnScreen = platform::Normalize(eye.up() - toEye * platform::Dot(eye.up(), toEye));
    const Vec3 faceUpOnScreen =
        platform::Normalize(faceUp - toEye * platform::Dot(faceUp, toEye));
    return std::max(angle(normal, toEye), angle(faceUpOnScreen, upOnScreen));
}

}  // namespace tumblix
