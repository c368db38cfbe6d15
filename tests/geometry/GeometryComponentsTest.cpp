/*
 * Builds a road level from JSON, moves it into a scene, generates the road and then queries it. It
 * covers the whole path from component fields in the asset, through object references and the
 * inline physics material, to the curves, the floor collider and the road lookup.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "geometry/GeometryComponents.h"
#include "geometry/RoadGenerator.h"
#include "geometry/RoadPoint.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Scene.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshRenderer.h"

using platform::GameObject;

// A road level as an asset would hold it: the generator names its points root by
// reference, points carry their prefab fields, the physics material is given inline.
TEST(GeometryComponents, RoadPrefabGeneratesInAScene) {
    // The JSON names the component types RoadGenerator and RoadPoint, so they are registered
    // before it is built.
    vantu::RegisterGeometryComponents();
    nlohmann::json prefab = nlohmann::json::parse(R"({
      "name": "Level",
      "children": [ { "name": "Road",
        "components": [ { "type": "RoadGenerator", "pointsRoot": "@Road/Points", "division": 8,
                          "physicMaterial": { "name": "Road", "bounciness": 0.25 } } ],
        "children": [ { "name": "Points", "children": [
          { "name": "A", "components": [ { "type": "RoadPoint", "width": 9 } ] },
          { "name": "B", "transform": { "position": [0, 0, 10] },
            "components": [ { "type": "RoadPoint", "isEnd": true } ] },
          { "name": "C", "transform": { "position": [0, 0, 20] },
            "components": [ { "type": "RoadPoint" } ] } ] } ] } ] })");
    std::string error;
    auto built = platform::Prefab::BuildFromJson(prefab, "test level", &error);
    ASSERT_TRUE(built) << error;
    platform::Scene scene;
    // The scene takes over the object tree here; built is empty afterwards, and level serves for
    // access.
    GameObject* level = scene.Add(std::move(built));
    auto* g = level->GetComponentInChildren<vantu::RoadGenerator>();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->division, 8);
    ASSERT_TRUE(g->physicMaterial);
    EXPECT_FLOAT_EQ(g->physicMaterial->bounciness, 0.25f);
    auto* b = level->Find("Road/Points/B")->GetComponent<vantu::RoadPoint>();
    EXPECT_TRUE(b->IsEnd());
    // B gives no width in the JSON, so this is the default of RoadPoint.
    EXPECT_EQ(b->Width(), 13);

    g->Generate(true);
    ASSERT_EQ(g->routeCurves.size(), 3u);
    EXPECT_FLOAT_EQ(g->widthCurves[0].Evaluate(0), 9);
    ASSERT_TRUE(g->floorRenderer);
    auto* collider = g->floorRenderer->gameObject()->GetComponent<platform::MeshCollider>();
    ASSERT_TRUE(collider);
    // Compares the pointers, so the collider must use the very material of the generator and not
    // an equal one.
    EXPECT_EQ(collider->material, g->physicMaterial);
    EXPECT_FALSE(level->Find("Road/Points")->activeSelf());

    platform::Vec3 x, y, z, c;
    float w, k;
    EXPECT_TRUE(g->GetRoadVectors(x, y, z, c, w, k, {0, 0.5f, 3}));
    // More than one road width to the side.
    EXPECT_FALSE(g->GetRoadVectors(x, y, z, c, w, k, {30, 0.5f, 15}));
}
