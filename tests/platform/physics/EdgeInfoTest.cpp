// The inner-edge data built from triangle neighbours must equal what the tree query
// builds, bit for bit: the ball's contacts read it every step.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "LinkedTriangleMeshShape.h"

namespace {

struct Mesh {
    std::vector<float> positions;
    std::vector<int> indices;
    int Add(float x, float y, float z) {
        positions.insert(positions.end(), {x, y, z});
        return int(positions.size() / 3) - 1;
    }
    void Tri(int a, int b, int c) { indices.insert(indices.end(), {a, b, c}); }
};

// A curved, climbing strip with a ridge, its own vertex copies along a seam (as a mesh
// split for texturing has), a vertex a hair off its twin, a fin on one edge shared by
// three triangles, a sliver with two ends within the sharing distance, and a duplicate.
Mesh Awkward() {
    Mesh m;
    const int rows = 40, cols = 6;
    std::vector<int> grid;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            float a = 0.05f * j, r = 20.0f + float(i);
            float ridge = (i == 3) ? 0.4f : 0.0f;
            grid.push_back(
                m.Add(r * std::cos(a), 0.1f * j + ridge + 0.02f * i * i, r * std::sin(a)));
        }
    auto at = [&](int i, int j) { return grid[size_t(j * (cols + 1) + i)]; };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            int a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
            // A seam at row 20: the upper half uses copies of the row's vertices.
            if (j == 20) {
                const float* pa = &m.positions[size_t(3 * a)];
                const float* pb = &m.positions[size_t(3 * b)];
                a = m.Add(pa[0], pa[1], pa[2]);
                b = m.Add(pb[0], pb[1] + (i == 2 ? 5e-5f : 0.0f), pb[2]);
            }
            m.Tri(a, c, b);
            m.Tri(b, c, d);
        }
    int f0 = at(2, 5), f1 = at(2, 6);
    m.Tri(f0, f1, m.Add(m.positions[size_t(3 * f0)], 3.0f, m.positions[size_t(3 * f0 + 2)]));
    int s = m.Add(m.positions[size_t(3 * at(4, 30))] + 2e-5f,
                  m.positions[size_t(3 * at(4, 30) + 1)], m.positions[size_t(3 * at(4, 30) + 2)]);
    m.Tri(at(4, 30), s, at(5, 31));
    m.Tri(at(1, 10), at(1, 11), at(2, 10));
    // Hinges whose two halves hold their own copies of the shared edge, a hair apart and
    // straddling the faces of the welding grid's cells (0.0128 at the default threshold).
    for (int k = 1; k <= 40; ++k) {
        float x = 0.0128f * float(k) - 2e-5f, y = 50.0f + float(k);
        int p = m.Add(x, y, 0), r = m.Add(x, y, 1), q = m.Add(x + 1, y + 0.2f, 0.5f);
        int p2 = m.Add(x + 4e-5f, y, 0), r2 = m.Add(x + 4e-5f, y, 1);
        int s = m.Add(x - 1, y + 0.3f, 0.5f);
        m.Tri(p, r, q);
        m.Tri(r2, p2, s);
    }
    return m;
}

struct Built {
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btTriangleInfoMap> info = std::make_unique<btTriangleInfoMap>();
};

Built Build(Mesh& m, bool linked) {
    Built b;
    b.mesh = std::make_unique<btTriangleIndexVertexArray>(
        int(m.indices.size() / 3), m.indices.data(), int(3 * sizeof(int)),
        int(m.positions.size() / 3), m.positions.data(), int(3 * sizeof(float)));
    if (linked) {
        auto s = std::make_unique<platform::LinkedTriangleMeshShape>(b.mesh.get());
        s->GenerateEdgeInfo(b.info.get());
        b.shape = std::move(s);
    } else {
        b.shape = std::make_unique<btBvhTriangleMeshShape>(b.mesh.get(), true);
        btGenerateInternalEdgeInfo(b.shape.get(), b.info.get());
    }
    return b;
}

bool Same(const btTriangleInfo& a, const btTriangleInfo& b) {
    return a.m_flags == b.m_flags &&
           std::memcmp(&a.m_edgeV0V1Angle, &b.m_edgeV0V1Angle, sizeof(btScalar)) == 0 &&
           std::memcmp(&a.m_edgeV1V2Angle, &b.m_edgeV1V2Angle, sizeof(btScalar)) == 0 &&
           std::memcmp(&a.m_edgeV2V0Angle, &b.m_edgeV2V0Angle, sizeof(btScalar)) == 0;
}

TEST(EdgeInfo, NeighbourListsGiveTheTreeQuerysEdgeData) {
    Mesh m = Awkward();
    Built tree = Build(m, false), linked = Build(m, true);
    ASSERT_GT(tree.info->size(), 400);
    ASSERT_EQ(linked.info->size(), tree.info->size());
    for (int i = 0; i < tree.info->size(); ++i) {
        btHashInt key = tree.info->getKeyAtIndex(i);
        const btTriangleInfo* mine = linked.info->find(key);
        ASSERT_NE(mine, nullptr) << "triangle " << key.getUid1();
        EXPECT_TRUE(Same(*mine, *tree.info->getAtIndex(i))) << "triangle " << key.getUid1();
    }
    // The shape still answers collision queries as a tree.
    EXPECT_EQ(linked.shape->getTriangleInfoMap(), linked.info.get());
}

TEST(EdgeInfo, ScaledMeshesMatchToo) {
    Mesh m = Awkward();
    Built tree, linked;
    for (Built* b : {&tree, &linked}) {
        b->mesh = std::make_unique<btTriangleIndexVertexArray>(
            int(m.indices.size() / 3), m.indices.data(), int(3 * sizeof(int)),
            int(m.positions.size() / 3), m.positions.data(), int(3 * sizeof(float)));
        b->mesh->setScaling(btVector3(1.5f, 0.5f, 2.0f));
    }
    tree.shape = std::make_unique<btBvhTriangleMeshShape>(tree.mesh.get(), true);
    btGenerateInternalEdgeInfo(tree.shape.get(), tree.info.get());
    auto s = std::make_unique<platform::LinkedTriangleMeshShape>(linked.mesh.get());
    s->GenerateEdgeInfo(linked.info.get());
    ASSERT_EQ(linked.info->size(), tree.info->size());
    for (int i = 0; i < tree.info->size(); ++i) {
        const btTriangleInfo* mine = linked.info->find(tree.info->getKeyAtIndex(i));
        ASSERT_NE(mine, nullptr);
        EXPECT_TRUE(Same(*mine, *tree.info->getAtIndex(i)));
    }
}

}  // namespace

namespace {

// The shape builds its bounds and its tree itself; a query walks them, so they must be
// Bullet's own, node for node.
struct TreeCase {
    const char* name;
    Mesh (*make)();
    btVector3 scaling;
};

// A long road-like tube: thousands of triangles, so the tree gets subtree headers, and flat
// triangles (along the floor, across the walls) whose boxes Bullet widens.
Mesh Tube() {
    Mesh m;
    const int rings = 1200, around = 8;
    for (int j = 0; j < rings; ++j) {
        float a = 0.004f * float(j);
        for (int i = 0; i < around; ++i) {
            float x = (i < 4 ? float(i) : float(7 - i)) * 1.5f - 2.25f;
            float y = i < 4 ? 0.0f : 0.8f;
            m.Add(x + 30.0f * std::sin(a), y + 0.02f * float(j),
                  30.0f * (1.0f - std::cos(a)) + 0.5f * float(j));
        }
    }
    for (int j = 0; j + 1 < rings; ++j)
        for (int i = 0; i < around; ++i) {
            int a = j * around + i, b = j * around + (i + 1) % around;
            m.Tri(a, a + around, b);
            m.Tri(b, a + around, b + around);
        }
    return m;
}

Mesh Single() {
    Mesh m;
    m.positions = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    m.Tri(0, 1, 2);
    return m;
}

TEST(MeshTree, BoundsAndTreeAreBulletsOwn) {
    const TreeCase cases[] = {
        {"awkward", Awkward, btVector3(1, 1, 1)},
        {"scaled", Awkward, btVector3(1.5f, 0.5f, 2.0f)},
        {"tube", Tube, btVector3(1, 1, 1)},
        {"one triangle", Single, btVector3(1, 1, 1)},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = c.make();
        std::unique_ptr<btTriangleIndexVertexArray> meshes[2];
        for (auto& mesh : meshes) {
            mesh = std::make_unique<btTriangleIndexVertexArray>(
                int(m.indices.size() / 3), m.indices.data(), int(3 * sizeof(int)),
                int(m.positions.size() / 3), m.positions.data(), int(3 * sizeof(float)));
            mesh->setScaling(c.scaling);
        }
        btBvhTriangleMeshShape bullet(meshes[0].get(), true);
        platform::LinkedTriangleMeshShape own(meshes[1].get());
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(std::memcmp(&bullet.getLocalAabbMin()[k], &own.getLocalAabbMin()[k], 4), 0);
            EXPECT_EQ(std::memcmp(&bullet.getLocalAabbMax()[k], &own.getLocalAabbMax()[k], 4), 0);
        }
        btOptimizedBvh& a = *bullet.getOptimizedBvh();
        btOptimizedBvh& b = *own.getOptimizedBvh();
        ASSERT_TRUE(b.isQuantized());
        ASSERT_EQ(a.getQuantizedNodeArray().size(), b.getQuantizedNodeArray().size());
        EXPECT_EQ(
            std::memcmp(&a.getQuantizedNodeArray()[0], &b.getQuantizedNodeArray()[0],
                        sizeof(btQuantizedBvhNode) * size_t(a.getQuantizedNodeArray().size())),
            0);
        const BvhSubtreeInfoArray &ha = a.getSubtreeInfoArray(), &hb = b.getSubtreeInfoArray();
        ASSERT_EQ(ha.size(), hb.size());
        for (int i = 0; i < ha.size(); ++i) {
            EXPECT_EQ(ha[i].m_rootNodeIndex, hb[i].m_rootNodeIndex);
            EXPECT_EQ(ha[i].m_subtreeSize, hb[i].m_subtreeSize);
            EXPECT_EQ(std::memcmp(ha[i].m_quantizedAabbMin, hb[i].m_quantizedAabbMin, 6), 0);
            EXPECT_EQ(std::memcmp(ha[i].m_quantizedAabbMax, hb[i].m_quantizedAabbMax, 6), 0);
        }
        // The same quantization: a point far inside lands on the same cell in both.
        unsigned short qa[3], qb[3];
        btVector3 mid = (own.getLocalAabbMin() + own.getLocalAabbMax()) * 0.37f;
        a.quantizeWithClamp(qa, mid, 0);
        b.quantizeWithClamp(qb, mid, 0);
        EXPECT_EQ(std::memcmp(qa, qb, sizeof qa), 0);
    }
}

}  // namespace
