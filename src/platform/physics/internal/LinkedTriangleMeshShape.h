#pragma once
// A BVH triangle mesh that also knows which triangles share an edge, so that the
// inner-edge data for smooth rolling is built from each triangle's neighbours instead of
// a tree query per triangle (a long road spent most of its build time there). The data
// comes out the same: the same per-pair computation runs on the same pairs, and a
// triangle with an edge of more than one neighbour still takes the tree query, whose
// order decides which neighbour wins.
#include <btBulletCollisionCommon.h>

#include <vector>

class btTriangleInfoMap;

namespace platform {

class LinkedTriangleMeshShape : public btBvhTriangleMeshShape {
public:
    // A mesh of one part of float positions and int indices gets its bounds and its tree
    // from this class, which builds the same ones Bullet's own build does, node for node,
    // in a fraction of the time; any other mesh is left to Bullet.
    explicit LinkedTriangleMeshShape(btTriangleIndexVertexArray* mesh);
    ~LinkedTriangleMeshShape() override;

    // Fills info as btGenerateInternalEdgeInfo does and attaches it to this shape.
    void GenerateEdgeInfo(btTriangleInfoMap* info);

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override;

private:
    void Link();
    void Report(btTriangleCallback* callback, int triangle) const;

    // Sets the mesh's bounds as Bullet would work them out from its triangles; false when
    // the mesh is not of the kind this class builds itself.
    static bool SetBounds(btTriangleIndexVertexArray* mesh);
    void BuildTree();

    btOptimizedBvh* _ownTree = nullptr;
    const int* _indices = nullptr;
    const float* _positions = nullptr;
    int _triangleCount = 0;
    // Per triangle: where its list of edge-sharing triangles starts and ends in
    // _neighbours; a start of -1 marks one whose neighbours must come from the tree.
    std::vector<int> _start, _end, _neighbours;
    // While the edge data is built, the index of the triangle being asked about.
    mutable int _asking = -1;
};

}  // namespace platform
