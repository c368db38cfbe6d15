#pragma once
// The standard shader compiled per feature set, each set in use its own program, and the
// uniforms every draw of a pass shares.
#include <map>

#include "platform/core/Math.h"
#include "platform/render/gl/GlProgram.h"

namespace platform {

class GlShaderVariants {
public:
    // Feature bits; software GL runs both sides of a branch, so a draw's program holds only
    // the features it uses.
    enum Bits {
        kTex = 1,
        kLit = 2,
        kShadow = 4,
        kFog = 8,
        kVColor = 16,
        kInstanced = 32,
        kImpostor = 64,
        kMarks = 128,
        kWaves = 256,
        // Light taken per vertex (meshes with flat faces): software GL pays a square root and
        // a division per pixel to renormalise a blended normal.
        kVertexLight = 512,
        // A caster flattened along the light onto a flat receiver's plane (uPlane), drawn in
        // the receiver's material at its shadowed light: the receiver's shadow, with no
        // look-up and no edge where the shadow map ends.
        kProjected = 1024
    };
    // Uniforms shared by every draw of a pass, given to each program when it is first used.
    struct PassUniforms {
        Mat4 viewProj, lightVP;
        Vec3 eye{}, camUp{0, 1, 0}, lightDir{0, -1, 0}, lightColor{}, ambient{};
        float shadowStrength = 0;
        Vec2 shadowMax{1, 1};
        Color fogColor{};
        Vec2 fog{};
        // Seconds by the renderer's frame clock: a given frame always looks the same.
        float time = 0;
    };

    GlShaderVariants() = default;
    GlShaderVariants(const GlShaderVariants&) = delete;
    GlShaderVariants& operator=(const GlShaderVariants&) = delete;
    ~GlShaderVariants();

    // errorProgram draws whatever does not build; when even the fullest feature set does
    // not build, everything draws with it (fallback()).
    void Init(unsigned errorProgram);
    bool fallback() const { return _fallback; }

    // Binds the program of that feature set (built on first use) with the pass's uniforms.
    GlProgram& Use(int bits);
    // The next Use gives each program this pass's uniforms again.
    void BeginPass(const PassUniforms& pass);
    // The location of a uniform of the program bound last by Use.
    int U(const char* name) { return _current->program.Uniform(name); }

private:
    struct Variant {
        GlProgram program;
        unsigned passStamp = 0;
    };
    void SetPassUniforms();

    unsigned _errorProgram = 0;
    bool _fallback = false;
    std::map<int, Variant> _variants;
    Variant* _current = nullptr;
    PassUniforms _pass;
    unsigned _passStamp = 0;
};

}  // namespace platform
