#pragma once
// Conservative bounds of the road's curve segments for the per-step frame query: a
// segment is a candidate only when its bounding sphere, grown by its largest width, can
// still reach the queried position. A tree over consecutive segments keeps the search
// logarithmic. Bounds are computed in double and padded so float rounding in the exact
// query can never make a skipped segment the winner.
#include <vector>

#include "geometry/QuadraticBSpline.h"
#include "geometry/QuadraticBSpline3.h"
#include "platform/core/Math.h"

namespace vantu {

class RoadSegmentIndex {
public:
    struct Candidate {
        int index;
        // No point of the segment's interval lies nearer to the position than this.
        double lowerBound;
    };

    void Build(const std::vector<QuadraticBSpline3>& route,
               const std::vector<QuadraticBSpline>& width, float tEpsilon);
    void Clear();
    int size() const { return _count; }

    // Writes the candidates in segment order; returns their number, or −1 when more than
    // capacity exist (the caller then scans everything).
    int Candidates(platform::Vec3 position, Candidate* out, int capacity) const;

private:
    struct Sphere {
        double cx, cy, cz;
        double radius;  // padded
        double reach;   // largest width, padded
    };
    struct Node {
        float min[3];
        float max[3];
        int first;  // first segment
        int count;  // segments below
        int right;  // index of the right child; −1 for a leaf
    };
    int BuildNode(int first, int count);

    std::vector<Sphere> _spheres;
    std::vector<Node> _nodes;
    int _count = 0;
};

}  // namespace vantu
