#include "LinkedTriangleMeshShape.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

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

// One triangle while the tree is built: its leaf, and what every level of the build reads
// of it worked out once: the centre of its box unquantized, and the box quantized again from
// its unquantized corners, as an inner node takes it in. Bullet's build works both out anew
// for every leaf at every level, with a division per coordinate.
struct BuildLeaf {
    btQuantizedBvhNode node;
    float centre[3];
    unsigned short lo[3], hi[3];
};

// Bullet's quantized tree, built as Bullet's own build builds it: the same split axes, the
// same swaps, the same boxes, the same subtree headers, so every query walks it the same.
class OwnTree : public btOptimizedBvh {
public:
    void Build(const float* positions, const int* indices, int triangles, const btVector3& scaling,
               const btVector3& boundsMin, const btVector3& boundsMax) {
        m_useQuantization = true;
        setQuantizationValues(boundsMin, boundsMax);
        std::vector<BuildLeaf> leaves(static_cast<size_t>(triangles));
        for (int t = 0; t < triangles; ++t) {
            btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
            btVector3 hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
            for (int j = 0; j < 3; ++j) {
                const float* p = positions + 3 * indices[3 * t + j];
                btVector3 v(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
                lo.setMin(v);
                hi.setMax(v);
            }
            // A flat box is widened a little along its flat axes.
            for (int k = 0; k < 3; ++k)
                if (hi[k] - lo[k] < btScalar(0.002)) {
                    hi[k] = hi[k] + btScalar(0.001);
                    lo[k] = lo[k] - btScalar(0.001);
                }
            BuildLeaf& leaf = leaves[size_t(t)];
            quantizeWithClamp(leaf.node.m_quantizedAabbMin, lo, 0);
            quantizeWithClamp(leaf.node.m_quantizedAabbMax, hi, 1);
            leaf.node.m_escapeIndexOrTriangleIndex = t;
            const btVector3 a = unQuantize(leaf.node.m_quantizedAabbMin);
            const btVector3 b = unQuantize(leaf.node.m_quantizedAabbMax);
            const btVector3 c = btScalar(0.5) * (b + a);
            for (int k = 0; k < 3; ++k) leaf.centre[k] = c[k];
            quantize(leaf.lo, a, 0);
            quantize(leaf.hi, b, 1);
        }
        m_quantizedContiguousNodes.resize(2 * triangles);
        m_curNodeIndex = 0;
        unsigned short lo[3], hi[3];
        Split(leaves, 0, triangles, lo, hi);
        if (m_SubtreeHeaders.size() == 0) {
            btBvhSubtreeInfo& subtree = m_SubtreeHeaders.expand();
            const btQuantizedBvhNode& root = m_quantizedContiguousNodes[0];
            subtree.setAabbFromQuantizeNode(root);
            subtree.m_rootNodeIndex = 0;
            subtree.m_subtreeSize = root.isLeafNode() ? 1 : root.getEscapeIndex();
        }
        m_subtreeHeaderCount = m_SubtreeHeaders.size();
    }

private:
    // Builds the subtree of leaves [start, end) at the next node; lo and hi receive the
    // requantized box of all its leaves.
    void Split(std::vector<BuildLeaf>& leaves, int start, int end, unsigned short lo[3],
               unsigned short hi[3]) {
        const int n = end - start;
        if (n == 1) {
            const BuildLeaf& leaf = leaves[size_t(start)];
            m_quantizedContiguousNodes[m_curNodeIndex++] = leaf.node;
            std::copy(leaf.lo, leaf.lo + 3, lo);
            std::copy(leaf.hi, leaf.hi + 3, hi);
            return;
        }
        // The axis along which the centres spread most, in Bullet's arithmetic.
        float mean[3] = {0, 0, 0}, spread[3] = {0, 0, 0};
        for (int i = start; i < end; ++i)
            for (int k = 0; k < 3; ++k) mean[k] += leaves[size_t(i)].centre[k];
        const float perLeaf = btScalar(1.) / btScalar(n);
        for (float& m : mean) m *= perLeaf;
        for (int i = start; i < end; ++i)
            for (int k = 0; k < 3; ++k) {
                const float d = leaves[size_t(i)].centre[k] - mean[k];
                spread[k] += d * d;
            }
        const float perPair = btScalar(1.) / (btScalar(n) - 1);
        for (float& v : spread) v *= perPair;
        const int axis = spread[0] < spread[1] ? (spread[1] < spread[2] ? 2 : 1)
                                               : (spread[0] < spread[2] ? 2 : 0);
        // Centres past the mean to the front, swapped in Bullet's order; a lopsided split
        // is replaced by the middle.
        int split = start;
        for (int i = start; i < end; ++i)
            if (leaves[size_t(i)].centre[axis] > mean[axis]) {
                std::swap(leaves[size_t(i)], leaves[size_t(split)]);
                ++split;
            }
        const int third = n / 3;
        if (split <= start + third || split >= end - 1 - third) split = start + (n >> 1);

        const int self = m_curNodeIndex++;
        const int left = m_curNodeIndex;
        unsigned short leftLo[3], leftHi[3], rightLo[3], rightHi[3];
        Split(leaves, start, split, leftLo, leftHi);
        const int right = m_curNodeIndex;
        Split(leaves, split, end, rightLo, rightHi);

        // An inner node's box starts from the tree's box turned inside out, as Bullet's does.
        btQuantizedBvhNode& node = m_quantizedContiguousNodes[self];
        quantize(node.m_quantizedAabbMin, m_bvhAabbMax, 0);
        quantize(node.m_quantizedAabbMax, m_bvhAabbMin, 1);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(leftLo[k], rightLo[k]);
            hi[k] = std::max(leftHi[k], rightHi[k]);
            node.m_quantizedAabbMin[k] = std::min(node.m_quantizedAabbMin[k], lo[k]);
            node.m_quantizedAabbMax[k] = std::max(node.m_quantizedAabbMax[k], hi[k]);
        }
        const int escape = m_curNodeIndex - self;
        if (escape * int(sizeof(btQuantizedBvhNode)) > MAX_SUBTREE_SIZE_IN_BYTES)
            updateSubtreeHeaders(left, right);
        node.m_escapeIndexOrTriangleIndex = -escape;
    }
};

}  // namespace

LinkedTriangleMeshShape::LinkedTriangleMeshShape(btTriangleIndexVertexArray* mesh)
    : btBvhTriangleMeshShape(mesh, true, !SetBounds(mesh)) {
    if (!getOptimizedBvh()) BuildTree();
}

LinkedTriangleMeshShape::~LinkedTriangleMeshShape() { delete _ownTree; }

bool LinkedTriangleMeshShape::SetBounds(btTriangleIndexVertexArray* mesh) {
    if (mesh->getNumSubParts() != 1) return false;
    const unsigned char *vertexBase = nullptr, *indexBase = nullptr;
    int vertexCount = 0, stride = 0, indexStride = 0, faces = 0;
    PHY_ScalarType type = PHY_FLOAT, indexType = PHY_INTEGER;
    mesh->getLockedReadOnlyVertexIndexBase(&vertexBase, vertexCount, type, stride, &indexBase,
                                           indexStride, faces, indexType, 0);
    mesh->unLockReadOnlyVertexBase(0);
    if (type != PHY_FLOAT || indexType != PHY_INTEGER || stride != int(3 * sizeof(float)) ||
        indexStride != int(3 * sizeof(int)) || faces <= 0)
        return false;
    const auto* positions = reinterpret_cast<const float*>(vertexBase);
    const auto* indices = reinterpret_cast<const int*>(indexBase);
    // As the shape's support search finds them: per axis the first vertex, in triangle
    // order, furthest out each way (none past the search's start leaves zero), and the
    // shape's margin of zero added.
    const btVector3& scaling = mesh->getScaling();
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        float most = -BT_LARGE_FLOAT, least = BT_LARGE_FLOAT;
        float top = 0, bottom = 0;
        for (int i = 0; i < 3 * faces; ++i) {
            const float x = positions[3 * indices[i] + k] * scaling[k];
            if (x > most) most = top = x;
            if (x < least) least = bottom = x;
        }
        hi[k] = top + btScalar(0.);
        lo[k] = bottom - btScalar(0.);
    }
    mesh->setPremadeAabb(lo, hi);
    return true;
}

void LinkedTriangleMeshShape::BuildTree() {
    Link();
    if (_triangleCount == 0) return;
    auto* tree = new OwnTree();
    tree->Build(_positions, _indices, _triangleCount, m_meshInterface->getScaling(), m_localAabbMin,
                m_localAabbMax);
    _ownTree = tree;
    setOptimizedBvh(tree, m_meshInterface->getScaling());
}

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
    // Each vertex's cell and whether it lies that close to a face of it.
    using Cell = std::array<int64_t, 3>;
    std::vector<Cell> cellOf(static_cast<size_t>(vertexCount));
    std::vector<std::array<signed char, 6>> reach(static_cast<size_t>(vertexCount));
    for (int v = 0; v < vertexCount; ++v) {
        btVector3 p = pos(v);
        Cell& c = cellOf[size_t(v)];
        for (int k = 0; k < 3; ++k) {
            double q = double(p[k]);
            c[size_t(k)] = int64_t(std::floor(q / cell));
            double into = q - double(c[size_t(k)]) * cell;
            reach[size_t(v)][size_t(k)] = into < near ? -1 : 0;
            reach[size_t(v)][size_t(k + 3)] = into > cell - near ? 1 : 0;
        }
    }
    // The cells met, numbered in the order first met, in an open-addressed table; then each
    // cell's vertices in index order, one list for all (cells are so small that nearly every
    // vertex has one of its own, and a list per cell cost an allocation per vertex).
    std::vector<Cell> cells;
    size_t slots = 16;
    while (slots < 2 * size_t(vertexCount)) slots *= 2;
    std::vector<int> table(slots, -1);
    auto slotOf = [&](const Cell& c) {
        size_t i = CellHash()(c) & (slots - 1);
        while (table[i] >= 0 && cells[size_t(table[i])] != c) i = (i + 1) & (slots - 1);
        return i;
    };
    std::vector<int> cellIndex(static_cast<size_t>(vertexCount));
    for (int v = 0; v < vertexCount; ++v) {
        size_t i = slotOf(cellOf[size_t(v)]);
        if (table[i] < 0) {
            table[i] = int(cells.size());
            cells.push_back(cellOf[size_t(v)]);
        }
        cellIndex[size_t(v)] = table[i];
    }
    std::vector<int> first(cells.size() + 1, 0), members(static_cast<size_t>(vertexCount));
    for (int v = 0; v < vertexCount; ++v) ++first[size_t(cellIndex[size_t(v)]) + 1];
    for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    {
        std::vector<int> next(first.begin(), first.end() - 1);
        for (int v = 0; v < vertexCount; ++v)
            members[size_t(next[size_t(cellIndex[size_t(v)])]++)] = v;
    }
    // Each vertex against the vertices before it in its cell and the cells it reaches, in
    // the order they joined: the same welds, made in the same order, as a grid filled one
    // vertex at a time.
    for (int v = 0; v < vertexCount; ++v) {
        const btVector3 p = pos(v);
        const Cell& c = cellOf[size_t(v)];
        const auto& r = reach[size_t(v)];
        for (int dx = r[0]; dx <= r[3]; ++dx)
            for (int dy = r[1]; dy <= r[4]; ++dy)
                for (int dz = r[2]; dz <= r[5]; ++dz) {
                    const int at = table[slotOf({c[0] + dx, c[1] + dy, c[2] + dz})];
                    if (at < 0) continue;
                    for (int m = first[size_t(at)]; m < first[size_t(at) + 1]; ++m) {
                        const int u = members[size_t(m)];
                        if (u >= v) break;
                        if ((pos(u) - p).length2() < threshold)
                            parent[size_t(Root(parent, u))] = Root(parent, v);
                    }
                }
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
    // Edges in the order of (edge, triangle): counted out by their lower end in triangle
    // order, then each end's few edges put in order of the upper end, equal ones keeping
    // their triangle order. A sort of all the pairs took as long as the rest of this.
    auto key = [&](int t, int j) {
        const auto& e = ends[size_t(t)];
        int a = e[size_t(j)], b = e[size_t((j + 1) % 3)];
        if (a > b) std::swap(a, b);
        return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
    };
    std::vector<int> at(size_t(vertexCount) + 1, 0);
    for (int t = 0; t < n; ++t) {
        const auto& e = ends[size_t(t)];
        if (specialEnd[size_t(e[0])] || specialEnd[size_t(e[1])] || specialEnd[size_t(e[2])])
            tree[size_t(t)] = 1;
        for (int j = 0; j < 3; ++j) ++at[size_t(key(t, j) >> 32) + 1];
    }
    for (size_t v = 1; v < at.size(); ++v) at[v] += at[v - 1];
    std::vector<std::pair<uint64_t, int>> edges(size_t(n) * 3);
    {
        std::vector<int> next(at.begin(), at.end() - 1);
        for (int t = 0; t < n; ++t)
            for (int j = 0; j < 3; ++j) {
                const uint64_t k = key(t, j);
                edges[size_t(next[size_t(k >> 32)]++)] = {k, t};
            }
    }
    for (size_t v = 0; v + 1 < at.size(); ++v) {
        auto from = edges.begin() + at[v], to = edges.begin() + at[v + 1];
        if (to - from > 16) {
            std::stable_sort(from, to,
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            continue;
        }
        for (auto i = from + 1; i < to; ++i) {
            auto moving = *i;
            auto j = i;
            for (; j > from && (j - 1)->first > moving.first; --j) *j = *(j - 1);
            *j = moving;
        }
    }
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
