/*
 * Builds the standard shader for each set of feature bits asked for and keeps the programs for
 * reuse. BeginPass stores a pass's uniforms and advances a stamp; Use then binds the program of a
 * set and sends it those uniforms if its own stamp differs. Init comes first, as it stores the
 * error program's id and finds out whether to fall back to it.
 */
#include "platform/render/gl/GlShaderVariants.h"

#include <epoxy/gl.h>

#include <string>

#include "platform/core/MemoryTrim.h"
#include "platform/render/gl/GlShaders.h"

namespace platform {

GlShaderVariants::~GlShaderVariants() {
    // A variant that did not build holds the error program's id, which belongs to whoever passed
    // it to Init.
    for (auto& [bits, v] : _variants)
        if (v.program.id() != _errorProgram) v.program.Delete();
}

void GlShaderVariants::Init(unsigned errorProgram) {
    _errorProgram = errorProgram;
    // The fullest set: when it does not build, everything draws magenta rather than nothing.
    _fallback = Use(kTex | kLit | kShadow | kFog | kVColor).id() == _errorProgram;
}

GlProgram& GlShaderVariants::Use(int bits) {
    if (_fallback) bits = -1;  // magenta for everything
    auto [it, fresh] = _variants.try_emplace(bits);
    Variant& v = it->second;
    if (fresh && bits < 0) {
        v.program = GlProgram(_errorProgram);
    } else if (fresh) {
        std::string defines;
        const char* names[] = {"TEX",      "LIT",   "SHADOW", "FOG",    "VCOLOR",   "INSTANCED",
                               "IMPOSTOR", "MARKS", "WAVES",  "VLIGHT", "PROJECTED"};
        // Names follow the order of Bits: 9 is kTex and kFog, so it defines TEX and FOG. A new bit
        // needs its name in the same place and a higher limit here.
        for (int i = 0; i < 11; ++i)
            if (bits & (1 << i)) defines += std::string("#define ") + names[i] + "\n";
        unsigned id = GlProgram::Build(defines + glsl::kMainVs, defines + glsl::kMainFs,
                                       "Standard " + std::to_string(bits));
        // The error id is kept in the entry, so a set that fails is not compiled again.
        v.program = GlProgram(id ? id : _errorProgram);
        // The driver's compiler leaves its working memory with the allocator.
        MemoryTrim::Request();
    }
    if (_current != &v) {
        v.program.Use();
        _current = &v;
    }
    // Both stamps start at 0, so the trial in Init sends no uniforms. The program must already be
    // current, as SetPassUniforms writes to the bound one.
    if (v.passStamp != _passStamp) {
        v.passStamp = _passStamp;
        SetPassUniforms();
    }
    return v.program;
}

void GlShaderVariants::SetPassUniforms() {
    glUniformMatrix4fv(U("uViewProj"), 1, GL_FALSE, _pass.viewProj.m);
    glUniformMatrix4fv(U("uLightVP"), 1, GL_FALSE, _pass.lightVP.m);
    glUniform3f(U("uEye"), _pass.eye.x, _pass.eye.y, _pass.eye.z);
    glUniform3f(U("uCamUp"), _pass.camUp.x, _pass.camUp.y, _pass.camUp.z);
    glUniform3f(U("uLightDir"), _pass.lightDir.x, _pass.lightDir.y, _pass.lightDir.z);
    glUniform3f(U("uLightColor"), _pass.lightColor.x, _pass.lightColor.y, _pass.lightColor.z);
    glUniform3f(U("uAmbient"), _pass.ambient.x, _pass.ambient.y, _pass.ambient.z);
    glUniform1f(U("uShadowStrength"), _pass.shadowStrength);
    glUniform2f(U("uShadowMax"), _pass.shadowMax.x, _pass.shadowMax.y);
    glUniform4f(U("uFogColor"), _pass.fogColor.x, _pass.fogColor.y, _pass.fogColor.z,
                _pass.fogColor.w);
    glUniform2f(U("uFog"), _pass.fog.x, _pass.fog.y);
    glUniform1f(U("uTime"), _pass.time);
    // Samplers take texture unit numbers, not texture ids: the draw's texture goes in unit 0 and
    // the shadow map in unit 1.
    glUniform1i(U("uTex"), 0);
    glUniform1i(U("uShadow"), 1);
}

void GlShaderVariants::BeginPass(const PassUniforms& pass) {
    _pass = pass;
    ++_passStamp;
    _current = nullptr;  // another pass may have bound a program of its own
}

}  // namespace platform
