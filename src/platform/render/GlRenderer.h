#pragma once
// The OpenGL 3.3 core back end of Renderer. Only Renderer.cpp and tests use it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MeshData.h"
#include "platform/render/MeshChunks.h"
#include "platform/render/Renderer.h"

namespace platform {

class Camera;
class Material;

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    // False when the shaders or targets cannot be made (logged).
    bool Init();
    void Draw(Scene& scene, Renderer& owner, Renderer::Stats& stats,
              const std::vector<Renderer::ScreenQuad>& overlay);
    bool ReadPixels(std::vector<uint8_t>& out, int& w, int& h, bool withAlpha);
    bool ReadTextureScaled(Texture& texture, int w, int h, std::vector<uint8_t>& out);

    // Returns 0 and logs the compiler's message when a program does not build.
    static unsigned CompileProgram(const std::string& vertexBody, const std::string& fragmentBody,
                                   const std::string& label);
    bool usingFallbackShader() const { return _fallback; }

    // A frustum side: points p with Dot(n, p) + d >= 0 are inside.
    struct Plane {
        Vec3 n;
        float d;
    };
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        uint32_t version = 0;
        uint32_t uploads = 0;  // counts every upload, a new mesh at an old address included
        bool broken = false;
        Vec3 center{};
        float radius = 0;
        float sphereRadius = 0;  // above 0: every vertex lies on this sphere about center
        std::weak_ptr<MeshData> source;
        std::shared_ptr<MeshData> lod1, lod2;
        unsigned frameUsed = 0;
        // Large meshes only: parts culled one by one; empty draws the whole index list.
        std::vector<MeshChunks::Chunk> chunks;
    };
    struct GpuTexture {
        unsigned id = 0;
        uint32_t version = 0;
        int width = 0, height = 0;
        bool point = false;
        unsigned frameUsed = 0;
    };

private:
    struct Item;
    // Which parts of a chunked mesh one draw takes: those whose PartKey is `key` (-1: all).
    enum { kPartShadowed = 1, kPartFogged = 2 };
    struct PartSelect {
        int key = -1;
        bool shadowed = false, fogged = false;
    };
    int PartKey(Vec3 center, float radius, bool shadowed, bool fogged) const;
    // Draws the mesh, or of a chunked mesh the chunks inside planes (and the fog when asked)
    // that the selection takes; returns the triangles (only counted with countOnly).
    int DrawMesh(const GpuMesh& mesh, const Mat4& model, const Plane planes[6], bool fogCull,
                 Renderer::Stats& stats, PartSelect select, bool shadowPass = false,
                 bool countOnly = false);
    // The light's view of the shadow map: drawn into its lower-left width x height texels.
    struct ShadowBox {
        Mat4 renderVP, sampleVP;
        Vec2 uvMax{1, 1};
        int width = 1, height = 1;
        float texel = 1;
        // Lower-left corner in whole texels of the light's view, and the depth range: zn to
        // zf, of which casters and view need up to zNeed.
        int left = 0, bottom = 0;
        float zn = 0, zf = 1, zNeed = 1;
        Mat4 view;
        Quat toLight;  // world to the light's view, whose z grows away from the light
        // Also where the box lies in a map of mapWidth x mapHeight texels (sampleVP, uvMax).
        void SetDepthRange(float nearZ, float farZ, int mapWidth, int mapHeight);
    };
    ShadowBox FitShadowBox(const Camera& cam, Vec3 lightDir, float shadowDistance) const;
    // The mesh the item casts its shadow with, given the world size of a shadow-map texel.
    GpuMesh* ShadowCasterMesh(const Item& it, float texel);
    GpuMesh* MeshFor(const std::shared_ptr<MeshData>& mesh);
    unsigned TextureFor(const std::shared_ptr<Texture>& tex);
    unsigned TextureFor(Texture& tex);
    void EnsureTargets(int w, int h);
    // A 16-bit depth texture of width x height texels as the fbo's only attachment; sampled
    // ones filter and compare (the shadow map), the others are copied from.
    void DepthTarget(unsigned fbo, unsigned tex, int width, int height, bool sampled);
    // Sizes the shadow map to the box and a texel more (kept while the box stays about that
    // size) and places the box in it.
    void SizeShadowMap(ShadowBox& box);
    // shadowedParts: -1 all of the item, 0 only what does not sample the shadow map, 1 the rest.
    void DrawMeshItem(const Item& it, Renderer::Stats& stats, int shadowedParts = -1);
    void FlushQuads(Renderer::Stats& stats);
    // Picks the program for the material and sets its colours and texture.
    void SetMaterialUniforms(const Material& m, bool receiveShadows, int extraBits,
                             bool fog = true);
    void Collect(Scene& scene, Camera& cam, Renderer& owner, Renderer::Stats& stats);
    void Purge();

    bool _fallback = false;
    bool _shadowsThisFrame = false;
    bool _fogThisPass = false;
    bool _windowHasDepth = false;
    // Feature bits of the standard shader; each set in use is its own program.
    enum Variant {
        kTex = 1,
        kLit = 2,
        kShadow = 4,
        kFog = 8,
        kVColor = 16,
        kInstanced = 32,
        kImpostor = 64
    };
    // Opaque items of one mesh (and one material in the main pass): one instanced draw.
    struct Batch {
        const GpuMesh* mesh = nullptr;  // what every item of the batch draws with
        std::vector<const Item*> items;
    };
    // meshOf gives the mesh an item draws with (the shadow pass's coarser casters); by
    // default its own.
    std::vector<Batch> MakeBatches(const std::vector<const Item*>& items, bool byMaterial,
                                   const std::function<const GpuMesh*(const Item&)>& meshOf = {});
    void DrawInstanced(const Batch& b, bool normals, Renderer::Stats& stats);
    unsigned _depthInstancedProgram = 0, _depthDiscProgram = 0, _instanceVbo = 0;
    // Spheres small on screen are drawn as this quad, facing the eye (or the light).
    std::shared_ptr<MeshData> _impostorQuad;
    GpuMesh* _impostor = nullptr;
    std::vector<float> _instanceData;
    struct Program {
        unsigned id = 0;
        unsigned passStamp = 0;
        std::map<std::string, int> uniforms;
    };
    // Uniforms shared by every draw of a pass, given to each program when it is first used.
    struct PassUniforms {
        Mat4 viewProj, lightVP;
        Vec3 eye{}, camUp{0, 1, 0}, lightDir{0, -1, 0}, lightColor{}, ambient{};
        float shadowStrength = 0;
        Vec2 shadowMax{1, 1};
        Color fogColor{};
        Vec2 fog{};
    };
    Program& UseVariant(int bits);
    void BeginPass(const PassUniforms& pass);

    unsigned _postProgram = 0, _errorProgram = 0;
    std::map<int, Program> _variants;
    Program* _current = nullptr;
    PassUniforms _pass;
    unsigned _passStamp = 0;
    unsigned _quadVao = 0, _quadVbo = 0;
    unsigned _fsVao = 0;
    unsigned _shadowFbo = 0, _shadowTex = 0;
    int _shadowSize = 0;                   // the preset's: a texel is shadowDistance / size
    int _shadowMapW = 0, _shadowMapH = 0;  // the texture's, no larger than the box needs
    // The depth of casters that stay put (long meshes: the road), drawn once over a region
    // wider than the shadow box and copied into the shadow map while the box stays inside it.
    struct CasterCache {
        bool valid = false;
        int size = 0;
        ShadowBox region;  // the light's view it was drawn with
        Vec3 lightDir{};
        struct Entry {
            const GpuMesh* mesh;
            uint32_t uploads;
            Mat4 model;
        };
        std::vector<Entry> entries;
    } _casterCache;
    unsigned _casterFbo = 0, _casterTex = 0;
    // Draws the still casters into the cache (when it no longer covers the box) and copies
    // them into the shadow map; false when the box is too wide to leave the cache any margin.
    bool DrawStillCasters(ShadowBox& box, const std::vector<const Item*>& still, int modelLoc,
                          Renderer::Stats& stats);
    unsigned _msFbo = 0, _msColor = 0, _msDepth = 0;
    unsigned _sceneFbo = 0, _sceneTex = 0, _sceneDepth = 0;
    int _targetW = 0, _targetH = 0, _targetSamples = 0;
    int _requestedSamples = 0;  // what the preset asked; _targetSamples is what we got
    unsigned _frame = 0;
    Plane _viewPlanes[6];
    Plane _lightPlanes[6];
    // The casters other than long meshes, in the light's view: x, y, nearest z, radius. Only
    // filled when long meshes take their shadows from these alone.
    std::vector<Vec4> _casterDiscs;
    bool _partsNeedDiscs = false;
    Quat _toLight;
    // Whether one of those casters may shadow a sphere at center (world).
    bool ShadowMayReach(Vec3 center, float radius) const;
    Vec3 _eye{};
    Vec3 _lightDir{0, -1, 0};
    float _fogFrom = 0;
    bool _fogCull = false;
    unsigned _qualityChanges = ~0u;
    std::map<const MeshData*, GpuMesh> _meshes;
    std::map<const Texture*, GpuTexture> _textures;
    std::map<const Texture*, std::weak_ptr<Texture>> _textureOwners;
    std::vector<Item> _opaque, _transparent;
    std::vector<float> _quadVerts;
    unsigned _quadTexture = 0;
    int U(const char* name);
};

}  // namespace platform
