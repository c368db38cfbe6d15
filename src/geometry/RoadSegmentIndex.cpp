/*
 * Turns each pair of route and width curves into a padded sphere plus a reach, then puts boxes
 * over runs of consecutive segments into a binary tree. Build drops the old contents and fills all
 * spheres before the nodes, since a leaf box is computed from its sphere. Candidates walks from
 * node 0, drops subtrees whose box misses the position and tests the sphere itself at the leaves.
 * Nodes are stored parent first, then the whole left subtree, then the right one, and the walk
 * relies on that layout.
 */
#include "geometry/RoadSegmentIndex.h"

#include <algorithm>
#include <cmath>

namespace vantu {

namespace {

struct D3 {
    double x, y, z;
};
D3 Widen(platform::Vec3 v) { return {v.x, v.y, v.z}; }
double Norm(D3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
D3 CurveAt(D3 a2, D3 a1, D3 a0, double u) {
    return {(a2.x * u + a1.x) * u + a0.x, (a2.y * u + a1.y) * u + a0.y,
            (a2.z * u + a1.z) * u + a0.z};
}
double Dist(D3 a, D3 b) { return Norm({a.x - b.x, a.y - b.y, a.z - b.z}); }

// Relative padding far above the few float roundings of one evaluation.
constexpr double kPad = 1e-4;

// The cast to float may round inwards, so one more step outwards keeps the box around the double
// bound. As a lower bound, 0.1 casts to about 0.1000000015 and Down returns about 0.099999994.
float Down(double v) { return std::nextafter(static_cast<float>(v), -INFINITY); }
float Up(double v) { return std::nextafter(static_cast<float>(v), INFINITY); }

}  // namespace

void RoadSegmentIndex::Clear() {
    _spheres.clear();
    _nodes.clear();
    _count = 0;
}

void RoadSegmentIndex::Build(const std::vector<QuadraticBSpline3>& route,
                             const std::vector<QuadraticBSpline>& width, float tEpsilon) {
    Clear();
    // A segment needs both curves, so surplus entries of the longer vector are ignored.
    _count = static_cast<int>(std::min(route.size(), width.size()));
    _spheres.reserve(_count);
    const double lo = -0.5 - static_cast<double>(tEpsilon);
    const double hi = 0.5 + static_cast<double>(tEpsilon);
    for (int k = 0; k < _count; ++k) {
        D3 a2 = Widen(route[k].a2()), a1 = Widen(route[k].a1()), a0 = Widen(route[k].a0());
        // The arc lies in the triangle of its Bézier control points over [lo, hi].
        D3 p0 = CurveAt(a2, a1, a0, lo);
        D3 p2 = CurveAt(a2, a1, a0, hi);
        double half = (hi - lo) * 0.5;
        // The middle control point follows the tangent at lo for half the interval. For x = u²
        // over [-0.5, 0.5], p0 and p2 are 0.25, d0 is -1 and p1 is -0.25, so the centre is 0 and r
        // is 0.25.
        D3 d0{2 * a2.x * lo + a1.x, 2 * a2.y * lo + a1.y, 2 * a2.z * lo + a1.z};
        D3 p1{p0.x + d0.x * half, p0.y + d0.y * half, p0.z + d0.z * half};
        D3 c{(std::min({p0.x, p1.x, p2.x}) + std::max({p0.x, p1.x, p2.x})) * 0.5,
             (std::min({p0.y, p1.y, p2.y}) + std::max({p0.y, p1.y, p2.y})) * 0.5,
             (std::min({p0.z, p1.z, p2.z}) + std::max({p0.z, p1.z, p2.z})) * 0.5};
        double r = std::max({Dist(c, p0), Dist(c, p1), Dist(c, p2)});
        // The padding grows with the coefficients and the centre; the added 1 keeps it above zero
        // for a curve that is all zeros.
        double scale = Norm(a2) + Norm(a1) + Norm(a0) + Norm(c) + 1;

        const QuadraticBSpline& w = width[k];
        double w2 = w.a2(), w1 = w.a1(), w0 = w.a0();
        auto wAt = [&](double u) { return std::abs(w0 + u * (w2 * u + w1)); };
        double reach = std::max(wAt(lo), wAt(hi));
        // The largest absolute width can lie at the vertex: w2 = -4, w1 = 0, w0 = 2 gives 1 at
        // both ends but 2 at u = 0. With w2 = 0 there is no vertex and the division would be by
        // zero.
        if (w2 != 0) {
            double vertex = -w1 / (2 * w2);
            if (vertex > lo && vertex < hi) reach = std::max(reach, wAt(vertex));
        }
        double wScale = std::abs(w2) + std::abs(w1) + std::abs(w0) + 1;

        Sphere s;
        s.cx = c.x;
        s.cy = c.y;
        s.cz = c.z;
        s.radius = r + kPad * scale;
        s.reach = reach + kPad * (wScale + scale);
        _spheres.push_back(s);
    }
    _nodes.reserve(_count > 0 ? 2 * _count : 0);
    if (_count > 0) BuildNode(0, _count);
}

int RoadSegmentIndex::BuildNode(int first, int count) {
    // The slot is taken before the recursion so that the left child lands at self + 1, where
    // Candidates looks for it. Three segments are stored as root, leaf 0, inner node, leaf 1, leaf
    // 2.
    int self = static_cast<int>(_nodes.size());
    _nodes.push_back({});
    Node n{};
    n.first = first;
    n.count = count;
    n.right = -1;
    if (count == 1) {
        const Sphere& s = _spheres[first];
        double grow = s.radius + s.reach;
        n.min[0] = Down(s.cx - grow);
        n.min[1] = Down(s.cy - grow);
        n.min[2] = Down(s.cz - grow);
        n.max[0] = Up(s.cx + grow);
        n.max[1] = Up(s.cy + grow);
        n.max[2] = Up(s.cz + grow);
    } else {
        int leftCount = count / 2;
        int left = BuildNode(first, leftCount);
        n.right = BuildNode(first + leftCount, count - leftCount);
        const Node& l = _nodes[left];
        const Node& r = _nodes[n.right];
        for (int a = 0; a < 3; ++a) {
            n.min[a] = std::min(l.min[a], r.min[a]);
            n.max[a] = std::max(l.max[a], r.max[a]);
        }
    }
    _nodes[self] = n;
    return self;
}

int RoadSegmentIndex::Candidates(platform::Vec3 position, Candidate* out, int capacity) const {
    if (_nodes.empty()) return 0;
    const float p[3] = {position.x, position.y, position.z};
    // Depth is log2 of the segment count; 64 levels cover any vector.
    int stack[64];
    int top = 0;
    int found = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& n = _nodes[stack[--top]];
        // Written so that a NaN coordinate rejects everything, as the exact query does.
        bool inside = true;
        for (int a = 0; a < 3; ++a) inside = inside && p[a] >= n.min[a] && p[a] <= n.max[a];
        if (!inside) continue;
        if (n.right >= 0) {
            // Right first on the stack so the left (earlier segments) comes out first.
            int leftChild = static_cast<int>(&n - _nodes.data()) + 1;
            stack[top++] = n.right;
            stack[top++] = leftChild;
            continue;
        }
        const Sphere& s = _spheres[n.first];
        double dx = p[0] - s.cx, dy = p[1] - s.cy, dz = p[2] - s.cz;
        // Distance to the sphere's surface, hence a lower bound for everything inside it. It is
        // negative when the position is inside the sphere, which is reported as 0.
        double gap = std::sqrt(dx * dx + dy * dy + dz * dz) - s.radius;
        if (!(gap <= s.reach)) continue;
        // Exactly capacity candidates still succeed; only one more gives -1, and out is full by
        // then.
        if (found == capacity) return -1;
        out[found++] = {n.first, gap > 0 ? gap : 0.0};
    }
    return found;
}

}  // namespace vantu
