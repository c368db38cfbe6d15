#include "LinkedTriangleMeshShape.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace platform {
namespace {

int Root(std::vector<int>& parent, int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

struct CellHash {
    size_t operator()(const std::array<int64_t, 3>& c) const {
        uint64_t h = uint64_t(c[0]) * 0x9E3779B97F4A7C15ull;
        h ^= uint64_t(c[1]) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= uint64_t(c[2]) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return size_t(h);
    }
};

}  // namespace

LinkedTriangleMeshShape::LinkedTriangleMeshShape(btTriangleIndexVertexArray* mesh)
    : btBvhTriangleMeshShape(mesh, true) {}

void LinkedTriangleMeshShape::Report(btTriangleCallback* callback, int t) const {
    // As the tree query reports a triangle: its vertices times the mesh's scaling.
    const btVector3& scaling = m_meshInterface->getScaling();
    btVector3 v[3];
    for (int j = 2; j >= 0; --j) {
        const float* p = _positions + 3 * _indices[3 * t + j];
        v[j] = btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
    }
    callback->processTriangle(v, 0, t);
}

void LinkedTriangleMeshShape::processAllTriangles(btTriangleCallback* callback,
                                                  const btVector3& aabbMin,
                                                  const btVector3& aabbMax) const {
    if (_asking < 0 || _asking >= _triangleCount || _start[size_t(_asking)] < 0) {
        btBvhTriangleMeshShape::processAllTriangles(callback, aabbMin, aabbMax);
    } else {
        for (int k = _start[size_t(_asking)]; k < _end[size_t(_asking)]; ++k)
            Report(callback, _neighbours[size_t(k)]);
    }
    if (_asking >= 0) ++_asking;
}

void LinkedTriangleMeshShape::Link() {
    _start.clear();
    _end.clear();
    _neighbours.clear();
    _triangleCount = 0;
    if (m_meshInterface->getNumSubParts() != 1) return;
    const unsigned char *vertexBase = nullptr, *indexBase = nullptr;
    int vertexCount = 0, stride = 0, indexStride = 0, faces = 0;
    PHY_ScalarType type = PHY_FLOAT, indexType = PHY_INTEGER;
    m_meshInterface->getLockedReadOnlyVertexIndexBase(&vertexBase, vertexCount, type, stride,
                                                      &indexBase, indexStride, faces, indexType, 0);
    m_meshInterface->unLockReadOnlyVertexBase(0);
    if (type != PHY_FLOAT || indexType != PHY_INTEGER || stride != int(3 * sizeof(float)) ||
        indexStride != int(3 * sizeof(int)) || faces <= 0)
        return;
    _positions = reinterpret_cast<const float*>(vertexBase);
    _indices = reinterpret_cast<const int*>(indexBase);
    _triangleCount = faces;
}

void LinkedTriangleMeshShape::GenerateEdgeInfo(btTriangleInfoMap* info) {
    Link();
    const int n = _triangleCount;
    if (n == 0) {
        btGenerateInternalEdgeInfo(this, info);
        return;
    }
    // Vertices closer than the sharing threshold count as one. The grid's cells are much
    // larger than that distance, so a vertex looks into a neighbouring cell only when it
    // lies that close to the face between them.
    const btVector3& scaling = m_meshInterface->getScaling();
    const float threshold = info->m_equalVertexThreshold;
    const double near = 2.0 * std::max(std::sqrt(double(threshold)), 1e-9);
    const double cell = 64.0 * near;
    int vertexCount = 0;
    for (int i = 0; i < 3 * n; ++i) vertexCount = std::max(vertexCount, _indices[i] + 1);
    auto pos = [&](int v) {
        const float* p = _positions + 3 * v;
        return btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
    };
    std::vector<int> parent(static_cast<size_t>(vertexCount));
    std::iota(parent.begin(), parent.end(), 0);
    std::unordered_map<std::array<int64_t, 3>, std::vector<int>, CellHash> grid;
    grid.reserve(size_t(vertexCount));
    for (int v = 0; v < vertexCount; ++v) {
        btVector3 p = pos(v);
        std::array<int64_t, 3> c;
        int lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            double q = double(p[k]);
            c[size_t(k)] = int64_t(std::floor(q / cell));
            double into = q - double(c[size_t(k)]) * cell;
            lo[k] = into < near ? -1 : 0;
            hi[k] = into > cell - near ? 1 : 0;
        }
        for (int dx = lo[0]; dx <= hi[0]; ++dx)
            for (int dy = lo[1]; dy <= hi[1]; ++dy)
                for (int dz = lo[2]; dz <= hi[2]; ++dz) {
                    auto it = grid.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (it == grid.end()) continue;
                    for (int u : it->second)
                        if ((pos(u) - p).length2() < threshold)
                            parent[size_t(Root(parent, u))] = Root(parent, v);
                }
        grid[c].push_back(v);
    }

    // Triangles by the edges they have, an edge named by its two welded ends.
    std::vector<std::array<int, 3>> ends(static_cast<size_t>(n));
    std::vector<char> tree(static_cast<size_t>(n), 0);
    std::vector<char> specialEnd(static_cast<size_t>(vertexCount), 0);
    for (int t = 0; t < n; ++t) {
        for (int j = 0; j < 3; ++j) ends[size_t(t)][size_t(j)] = Root(parent, _indices[3 * t + j]);
        const auto& e = ends[size_t(t)];
        // A triangle with two ends welded together pairs in ways only the tree query
        // reproduces exactly; so does everything touching it.
        if (e[0] == e[1] || e[1] == e[2] || e[0] == e[2])
            for (int r : e) specialEnd[size_t(r)] = 1;
    }
    // Every triangle is listed, also those that take the tree: their neighbours still
    // report them to their own lists.
    std::vector<std::pair<uint64_t, int>> edges;
    edges.reserve(size_t(n) * 3);
    for (int t = 0; t < n; ++t) {
        const auto& e = ends[size_t(t)];
        if (specialEnd[size_t(e[0])] || specialEnd[size_t(e[1])] || specialEnd[size_t(e[2])])
            tree[size_t(t)] = 1;
        for (int j = 0; j < 3; ++j) {
            int a = e[size_t(j)], b = e[size_t((j + 1) % 3)];
            if (a > b) std::swap(a, b);
            edges.push_back({(uint64_t(uint32_t(a)) << 32) | uint32_t(b), t});
        }
    }
    std::sort(edges.begin(), edges.end());
    // An edge of more than two triangles: which neighbour wins depends on the tree's order.
    std::vector<std::array<int, 3>> links(static_cast<size_t>(n), {-1, -1, -1});
    auto link = [&](int t, int other) {
        auto& l = links[size_t(t)];
        for (int& slot : l) {
            if (slot == other) return;
            if (slot < 0) {
                slot = other;
                return;
            }
        }
        tree[size_t(t)] = 1;  // more than three neighbours: let the tree sort it out
    };
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j].first == edges[i].first) ++j;
        if (j - i > 2) {
            for (size_t k = i; k < j; ++k) tree[size_t(edges[k].second)] = 1;
        } else if (j - i == 2 && edges[i].second != edges[i + 1].second) {
            link(edges[i].second, edges[i + 1].second);
            link(edges[i + 1].second, edges[i].second);
        }
        i = j;
    }

    _start.assign(size_t(n), -1);
    _end.assign(size_t(n), -1);
    _neighbours.reserve(size_t(n) * 3);
    for (int t = 0; t < n; ++t) {
        if (tree[size_t(t)]) continue;
        _start[size_t(t)] = int(_neighbours.size());
        for (int other : links[size_t(t)])
            if (other >= 0) _neighbours.push_back(other);
        _end[size_t(t)] = int(_neighbours.size());
    }

    _asking = 0;
    btGenerateInternalEdgeInfo(this, info);
    _asking = -1;
}

}  // namespace platform
