#pragma once
// The GPU copies of meshes and textures, uploaded on first use and again when their
// source changes, and freed a while after the source is gone.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/MeshData.h"
#include "platform/render/MeshChunks.h"
#include "platform/render/Texture.h"

namespace platform {

struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
    uint32_t version = 0;
    uint32_t uploads = 0;  // counts every upload, a new mesh at an old address included
    bool broken = false;
    Vec3 center{};
    float radius = 0;
    Vec3 halfSize{};         // of the box about center that holds every vertex
    float sphereRadius = 0;  // above 0: every vertex lies on this sphere about center
    std::weak_ptr<MeshData> source;
    std::shared_ptr<MeshData> lod1, lod2;
    unsigned frameUsed = 0;
    // Large meshes only: parts culled one by one; empty draws the whole index list.
    std::vector<MeshChunks::Chunk> chunks;
    // Every vertex on the plane Dot(planeNormal, p) == planeOffset, every normal along
    // planeNormal (a flat sea or floor).
    bool planar = false;
    // The normals of every drawn triangle's corners agree to within a degree or two, so light
    // taken at the corners and blended across equals light taken at every pixel (a plane, a
    // box, a road's gently turning faces; not a sphere).
    bool flatFaces = false;
    Vec3 planeNormal{0, 1, 0};
    float planeOffset = 0;
};

class GlResources {
public:
    // A mesh whose vertices lie this close to one sphere (as a share of its radius), with
    // normals pointing out from its centre, may be drawn as a sphere impostor.
    static constexpr float kSphereTolerance = 0.02f;

    // Points the bound vertex array at interleaved floats: position 3, normal 3, uv 2 and,
    // with colour, a colour 4 in attribute 3 (off otherwise).
    static void BindVertexLayout(int strideFloats, bool withColor);

    GlResources() = default;
    GlResources(const GlResources&) = delete;
    GlResources& operator=(const GlResources&) = delete;
    ~GlResources();

    void BeginFrame() { ++_frame; }
    unsigned frame() const { return _frame; }

    // Null for a mesh that cannot be drawn (logged once per version).
    GpuMesh* MeshFor(const std::shared_ptr<MeshData>& mesh);
    // The GPU copy as uploaded last, without checking the source; null when never uploaded.
    GpuMesh* Uploaded(const MeshData* mesh);
    // A null texture is white.
    unsigned TextureFor(const std::shared_ptr<Texture>& tex);
    unsigned TextureFor(Texture& tex);
    // Frees the copies whose source is gone; true when a mesh was among them.
    bool Purge();

private:
    struct GpuTexture {
        unsigned id = 0;
        uint32_t version = 0;
        int width = 0, height = 0;
        bool point = false;
        unsigned frameUsed = 0;
    };
    void UploadMesh(GpuMesh& g, const MeshData& m);

    unsigned _frame = 0;
    std::map<const MeshData*, GpuMesh> _meshes;
    std::map<const Texture*, GpuTexture> _textures;
    std::map<const Texture*, std::weak_ptr<Texture>> _textureOwners;
};

}  // namespace platform
