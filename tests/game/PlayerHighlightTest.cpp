#include <gtest/gtest.h>

#include "game/PlayerHighlight.h"
#include "platform/core/GameObject.h"
#include "platform/core/MeshData.h"
#include "platform/render/Camera.h"

using namespace platform;
using tumblix::PlayerHighlight;

namespace {

TEST(PlayerHighlight, FacingErrorSeesTurnedAndRolledFaces) {
    // A camera at the origin looking along +z; the face 10 units ahead.
    GameObject eye{"Main Camera"};
    Camera* camera = eye.AddComponent<Camera>();
    GameObject face{"Label"};
    face.transform().SetPosition({0, 0, 10});
    struct Case {
        Vec3 euler;  // the face's rotation, degrees
        float low, high;
    } cases[] = {
        {{0, 0, 0}, 0, 0.01f},       // square to the eye
        {{0, 20, 0}, 19.9f, 20.1f},  // turned aside
        {{0, 0, 45}, 44.9f, 45.1f},  // rolled: readable but tilted
        {{0, 0, 180}, 179, 180.1f},  // upside down
        {{0, 180, 0}, 179, 180.1f},  // its back to the eye
    };
    for (const Case& c : cases) {
        face.transform().SetLocalEulerAngles(c.euler);
        const float e = PlayerHighlight::FacingErrorDegrees(face, *camera);
        EXPECT_GE(e, c.low) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
        EXPECT_LE(e, c.high) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
    }
}

TEST(PlayerHighlight, RingIsAClosedBandSeenFromBothSides) {
    auto mesh = PlayerHighlight::RingMesh(0.9f, 1.2f, 32);
    ASSERT_EQ(mesh->indices.size(), 2u * 32 * 6);
    for (const Vec3& p : mesh->positions) {
        const float r = Length(p);
        EXPECT_GT(r, 0.9f - 1e-4f);
        EXPECT_LT(r, 1.2f + 1e-4f);
        EXPECT_EQ(p.z, 0.0f);
    }
    // The two halves wind opposite ways: one triangle of each faces -z and +z.
    auto normalOf = [&](size_t t) {
        const Vec3 a = mesh->positions[mesh->indices[t]], b = mesh->positions[mesh->indices[t + 1]],
                   c = mesh->positions[mesh->indices[t + 2]];
        return Cross(b - a, c - a).z;
    };
    EXPECT_LT(normalOf(0) * normalOf(mesh->indices.size() / 2), 0.0f);
}

}  // namespace
