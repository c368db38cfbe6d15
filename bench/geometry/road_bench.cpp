// Road frame query, road generation and cubic solve costs on a 500-point winding road.
// Prints medians and the ratio of the full scan to the indexed query, measured in one run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "geometry/Equations.h"
#include "geometry/RoadGenerator.h"
#include "geometry/RoadPoint.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

using platform::GameObject;
using platform::Vec3;
using Clock = std::chrono::steady_clock;

namespace {

// Takes its samples by value, so sorting leaves the caller's order alone. The list must not be
// empty. With an even count it picks the upper of the two middle values: 10 samples give v[5].
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Only lays out the points under a RoadGenerator; main calls Generate itself so that it can be
// timed. The returned root owns the whole tree, so it must outlive the generator pointer main
// takes from it.
std::unique_ptr<GameObject> BuildRoad(int n) {
    auto root = std::make_unique<GameObject>("Road");
    auto* g = root->AddComponent<vantu::RoadGenerator>();
    g->pointsRoot = root->CreateChild("Points");
    float heading = 0;
    Vec3 p{0, 0, 0};
    for (int i = 0; i < n; ++i) {
        // The heading accumulates two sines of different period, so bends vary in sharpness. Each
        // point lies 6 units further on horizontally and at most 1.5 up or down.
        heading += 0.35f * std::sin(i * 0.21f) + 0.15f * std::sin(i * 0.047f);
        p += Vec3{std::sin(heading), 0.25f * std::sin(i * 0.13f), std::cos(heading)} * 6.0f;
        GameObject* o = g->pointsRoot->CreateChild("P" + std::to_string(i));
        o->transform().SetPosition(p);
        auto* rp = o->AddComponent<vantu::RoadPoint>();
        rp->width = 11 + 3 * std::sin(i * 0.3f);
        // For 500 points this marks 36, 73 and so on up to 480, and never either of the last two.
        rp->isEnd = i % 37 == 36 && i < n - 2;
    }
    return root;
}

// Writes to a volatile must happen, so the compiler cannot drop the queries and solves whose
// results go here.
volatile float g_sink;

}  // namespace

int main() {
    const int kPoints = 500;
    auto road = BuildRoad(kPoints);
    auto* g = road->GetComponent<vantu::RoadGenerator>();

    std::vector<double> generate;
    for (int r = 0; r < 15; ++r) {
        auto t0 = Clock::now();
        g->Generate(false);
        generate.push_back(Seconds(t0, Clock::now()));
    }

    // The ball's path: along the centre line, weaving across and riding half a unit up.
    std::vector<Vec3> path;
    for (int i = 0; i < 20000; ++i) {
        // t counts in points along the whole road: i = 10000 gives 249.5, which rounds to curve
        // 250. The curve is evaluated at t itself, not at an offset from k.
        float t = i * (kPoints - 1) / 20000.0f;
        int k = std::min(kPoints - 1, static_cast<int>(std::lround(t)));
        Vec3 c, d;
        g->routeCurves[k].Evaluate(c, d, t);
        path.push_back(c + platform::RightOf(d) * (4 * std::sin(i * 0.01f)) + Vec3{0, 0.5f, 0});
    }

    // Times whole batches, since one query is too short for the clock. The indexed query gets 10
    // batches of 2000 at stride 1; the scan stops at 25 batches of 20.
    auto measure = [&](bool scan, size_t stride) {
        std::vector<double> perQuery;
        const size_t batch = scan ? 20 : 2000;
        for (size_t start = 0;
             start + batch * stride <= path.size() * stride && perQuery.size() < 25;
             start += batch) {
            Vec3 x, y, z, c;
            float w, k;
            auto t0 = Clock::now();
            for (size_t i = 0; i < batch; ++i) {
                // With stride 37 the scan's 500 queries reach index 18463, so they cover most of
                // the road, not just its start.
                const Vec3& p = path[(start + i) * stride % path.size()];
                if (scan)
                    g->GetRoadVectorsScan(x, y, z, c, w, k, p);
                else
                    g->GetRoadVectors(x, y, z, c, w, k, p);
                g_sink = c.x + k;
            }
            perQuery.push_back(Seconds(t0, Clock::now()) / batch);
        }
        return Median(perQuery);
    };
    double fast = measure(false, 1);
    double scan = measure(true, 37);

    float coeffs[64][4];
    // The leading coefficient is 1, 2 or 3, so every equation stays a true cubic. The first, 1,
    // -6, 11, -6, has the roots 1, 2 and 3.
    for (int i = 0; i < 64; ++i)
        coeffs[i][0] = 1 + i % 3, coeffs[i][1] = -6 + i * 0.1f, coeffs[i][2] = 11 - i * 0.2f,
        coeffs[i][3] = -6 + i * 0.05f;
    const int kSolves = 400000;
    auto t0 = Clock::now();
    for (int i = 0; i < kSolves; ++i) {
        // The mask cycles through the table cheaply and works because 64 is a power of two.
        const float* c = coeffs[i & 63];
        float x0, x1, x2;
        vantu::Equations::SolveCubic(x0, x1, x2, c[0], c[1], c[2], c[3]);
        g_sink = x0;
    }
    double solveRate = kSolves / Seconds(t0, Clock::now());

    std::printf("road points: %d\n", kPoints);
    std::printf("Generate (3 tubes): median %.3f ms (goal < 5 ms)\n", Median(generate) * 1e3);
    std::printf("GetRoadVectors indexed: median %.3f us per query (goal < 1 us)\n", fast * 1e6);
    std::printf("GetRoadVectors full scan: median %.3f us per query\n", scan * 1e6);
    std::printf("scan / indexed ratio: %.1f (goal >= 20)\n", scan / fast);
    std::printf("SolveCubic: %.2f million calls per second\n", solveRate / 1e6);
    return 0;
}
