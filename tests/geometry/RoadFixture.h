#pragma once
// A road object with its points root, built without a scene: "Road" carries the
// RoadGenerator, "Road/Points" the control points in order.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/RoadGenerator.h"
#include "geometry/RoadPoint.h"
#include "platform/core/GameObject.h"

namespace roadtest {

struct PointSpec {
    platform::Vec3 position;
    float width = 13;
    bool isEnd = false;
};

struct Road {
    std::unique_ptr<platform::GameObject> root = std::make_unique<platform::GameObject>("Road");
    vantu::RoadGenerator* generator = nullptr;
    platform::GameObject* points = nullptr;

    explicit Road(const std::vector<PointSpec>& specs) {
        generator = root->AddComponent<vantu::RoadGenerator>();
        points = root->CreateChild("Points");
        generator->pointsRoot = points;
        for (size_t i = 0; i < specs.size(); ++i) Add(points, specs[i], "P" + std::to_string(i));
    }
    static vantu::RoadPoint* Add(platform::GameObject* parent, const PointSpec& s,
                                 const std::string& name) {
        platform::GameObject* g = parent->CreateChild(name);
        g->transform().SetPosition(s.position);
        auto* p = g->AddComponent<vantu::RoadPoint>();
        p->width = s.width;
        p->isEnd = s.isEnd;
        return p;
    }
    std::vector<vantu::RoadPoint*> Collected() const {
        std::vector<vantu::RoadPoint*> out;
        vantu::RoadGenerator::CollectRoadPoints(out, points);
        return out;
    }
};

// n points along +z, spacing apart, at height 0.
inline std::vector<PointSpec> Straight(int n, float spacing = 10, float width = 13) {
    std::vector<PointSpec> s;
    for (int i = 0; i < n; ++i) s.push_back({{0, 0, i * spacing}, width, false});
    return s;
}

// A road that winds left and right and up and down, with varying width and a gap after
// every gapEvery-th point (0: none).
inline std::vector<PointSpec> Winding(int n, int gapEvery) {
    std::vector<PointSpec> s;
    float heading = 0;
    platform::Vec3 p{0, 0, 0};
    for (int i = 0; i < n; ++i) {
        heading += 0.35f * std::sin(i * 0.21f) + 0.15f * std::sin(i * 0.047f);
        p += platform::Vec3{std::sin(heading), 0.25f * std::sin(i * 0.13f), std::cos(heading)} *
             6.0f;
        float width = 11 + 3 * std::sin(i * 0.3f);
        bool isEnd = gapEvery > 0 && i % gapEvery == gapEvery - 1 && i < n - 2;
        s.push_back({p, width, isEnd});
    }
    return s;
}

}  // namespace roadtest
