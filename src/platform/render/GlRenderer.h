#pragma once
// The OpenGL 3.3 core back end of Renderer. Only Renderer.cpp and tests use it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MeshData.h"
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

    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        uint32_t version = 0;
        bool broken = false;
        Vec3 center{};
        float radius = 0;
        std::weak_ptr<MeshData> source;
        std::shared_ptr<MeshData> lod1, lod2;
        unsigned frameUsed = 0;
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
    GpuMesh* MeshFor(const std::shared_ptr<MeshData>& mesh);
    unsigned TextureFor(const std::shared_ptr<Texture>& tex);
    unsigned TextureFor(Texture& tex);
    void EnsureTargets(int w, int h);
    void DrawMeshItem(const Item& it, bool shadowPass, Renderer::Stats& stats);
    void FlushQuads(Renderer::Stats& stats);
    void SetMaterialUniforms(const Material& m, bool receiveShadows);
    void Collect(Scene& scene, Camera& cam, Renderer& owner, Renderer::Stats& stats);
    void Purge();

    bool _fallback = false;
    bool _shadowsThisFrame = false;
    unsigned _program = 0, _postProgram = 0, _errorProgram = 0;
    unsigned _quadVao = 0, _quadVbo = 0;
    unsigned _fsVao = 0;
    unsigned _shadowFbo = 0, _shadowTex = 0;
    int _shadowSize = 0;
    unsigned _msFbo = 0, _msColor = 0, _msDepth = 0;
    unsigned _sceneFbo = 0, _sceneTex = 0, _sceneDepth = 0;
    int _targetW = 0, _targetH = 0, _targetSamples = 0;
    unsigned _frame = 0;
    unsigned _qualityChanges = ~0u;
    std::map<const MeshData*, GpuMesh> _meshes;
    std::map<const Texture*, GpuTexture> _textures;
    std::map<const Texture*, std::weak_ptr<Texture>> _textureOwners;
    std::vector<Item> _opaque, _transparent;
    std::vector<float> _quadVerts;
    unsigned _quadTexture = 0;
    std::map<std::string, int> _uniforms;
    int U(const char* name);
};

}  // namespace platform
