#pragma once
// Builds a level's road from its control points: centre-line and width curve segments,
// the floor slab and two rails as quad tubes with mesh colliders, and answers the road
// frame at a position every physics step.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "geometry/QuadraticBSpline.h"
#include "geometry/QuadraticBSpline3.h"
#include "geometry/RoadSegmentIndex.h"
#include "platform/core/Component.h"
#include "platform/core/MeshData.h"

namespace platform {
class GameObject;
class MeshRenderer;
class Material;
struct PhysicsMaterial;
}  // namespace platform

namespace vantu {

class RoadPoint;

class RoadGenerator : public platform::ComponentT<RoadGenerator> {
public:
    static constexpr const char* kTypeName = "RoadGenerator";

    // One closed tube piece: its ring vertices (a multiple of 8).
    struct Block {
        int32_t vertexBegin = 0;
        int32_t vertexCount = 0;
    };

    platform::GameObject* pointsRoot = nullptr;
    int division = 16;
    float sideHeight = 0.24f;
    float uScale = 0.07692308f;
    float vScale = 0.02f;
    float thickness = 10;
    std::shared_ptr<platform::Material> floorMaterial;
    std::shared_ptr<platform::Material> sideMaterial;
    // None: the tubes get no colliders.
    std::shared_ptr<platform::PhysicsMaterial> physicMaterial;
    platform::MeshRenderer* floorRenderer = nullptr;
    platform::MeshRenderer* leftSideRenderer = nullptr;
    platform::MeshRenderer* rightSideRenderer = nullptr;
    // One segment per control point, in point order; call RebuildFrameIndex after
    // changing them by hand.
    std::vector<QuadraticBSpline3> routeCurves;
    std::vector<QuadraticBSpline> widthCurves;

    void Generate(bool deactiveSrcPoints);
    // Active RoadPoints below node, depth first, parent before children.
    static void CollectRoadPoints(std::vector<RoadPoint*>& pointsOut, platform::GameObject* node);

    // The renderer of the new or reused mesh object; a new object is created under parent.
    // When the tube cannot be built the object is left as it was.
    static platform::MeshRenderer* GenerateMesh(
        platform::MeshRenderer* currentRenderer, const std::string& name,
        const std::shared_ptr<platform::Material>& material, const std::vector<RoadPoint*>& points,
        int division, bool isSide, bool isLeftSide, float sideWidth, float thickness,
        platform::Vec3 offset, const std::shared_ptr<platform::PhysicsMaterial>& physicMaterial,
        float uScale, float vScale, platform::GameObject* parent);
    // The rings a tube takes along its points, given which points end a piece of road:
    // point `point` adds rings begin..end-1 (at t = point - 0.5 + i / division); a piece opens
    // with the first span after an end point and is closed (capped) at an end point or the
    // last point. Shared with the level generator, which counts vertices before any road exists.
    struct RingSpan {
        int point, begin, end;
        bool opensPiece, closesPiece;
    };
    static std::vector<RingSpan> RingSpans(const std::vector<bool>& isEnd, int division);
    // Null with a logged error when the points have no curves or the tube would pass the
    // 16-bit index limit.
    static std::shared_ptr<platform::MeshData> GenerateQuadTube(
        const std::string& meshName, const std::vector<RoadPoint*>& points, bool isSide,
        bool isLeftSide, float sideWidth, float thickness, platform::Vec3 offset, int division,
        float uScale, float vScale);
    static platform::Vec3 AddTubeVertices(std::vector<platform::Vec3>& vertices,
                                          std::vector<platform::Vec3>& normals,
                                          std::vector<platform::Vec4>& tangents,
                                          std::vector<platform::Vec2>& uvs, const RoadPoint& point,
                                          float t, bool isSide, bool isLeftSide, float sideWidth,
                                          float thickness, platform::Vec3 offset,
                                          platform::Vec3 prevPoint, float vOffset, float uScale,
                                          float vScale);
    // The rings of a piece (ring 0 at vertexBegin, `rings` of them) a renderer may draw in
    // place of all of them: the first, the last, and between them as few as keep every
    // dropped ring on the straight run from one kept ring to the next, to within `tolerance`
    // road units (its corners and its along-road coordinate) and a degree (its normals),
    // with at most `maxStep` rings from one kept ring to the next. In ascending order.
    static std::vector<int> DrawnRings(const std::vector<platform::Vec3>& vertices,
                                       const std::vector<platform::Vec3>& normals,
                                       const std::vector<platform::Vec2>& uvs, int vertexBegin,
                                       int rings, int maxStep, float tolerance, float vScale);
    // Caps the ring at vertexBegin; the caller keeps the vertex count within 16 bits.
    static void GenerateTubeRid(std::vector<platform::Vec3>& vertices,
                                std::vector<platform::Vec3>& normals,
                                std::vector<platform::Vec4>& tangents,
                                std::vector<platform::Vec2>& uvs, std::vector<uint16_t>& indices,
                                int vertexBegin, bool isBackward);

    // The road frame at position; false (with the straight default frame) when no segment
    // passes within one road width.
    bool GetRoadVectors(platform::Vec3& xAxis, platform::Vec3& yAxis, platform::Vec3& zAxis,
                        platform::Vec3& roadCenter, float& roadWidth, float& curvature,
                        platform::Vec3 position) const;
    // The same answer by trying every segment; the reference for the fast query.
    bool GetRoadVectorsScan(platform::Vec3& xAxis, platform::Vec3& yAxis, platform::Vec3& zAxis,
                            platform::Vec3& roadCenter, float& roadWidth, float& curvature,
                            platform::Vec3 position) const;
    void RebuildFrameIndex();

    // Where the query reads the settings value CameraCurvatureFactor; the game's hub
    // installs it. Unset, the factor counts as positive, as the setting's default is.
    static void SetCurvatureFactorSource(std::function<float()> source);

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;

private:
    struct Best;
    bool Consider(int k, platform::Vec3 position, Best& best) const;
    bool Finish(const Best& best, platform::Vec3& xAxis, platform::Vec3& yAxis,
                platform::Vec3& zAxis, platform::Vec3& roadCenter, float& roadWidth,
                float& curvature) const;

    RoadSegmentIndex _index;
    std::string _floorMaterialPath;
    std::string _sideMaterialPath;
    // As the prefab gave it, read at Awake; shared by clones.
    std::shared_ptr<const nlohmann::json> _physicMaterialJson;
};

}  // namespace vantu
