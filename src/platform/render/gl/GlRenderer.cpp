/*
 * Runs the passes of a frame in order and reads pixels back from the window or a texture. Draw
 * fills the one GlFrame that the passes share, has the scene drawn into its target or straight
 * into the window, and then lets the post pass and the overlay finish in the window. Init comes
 * first, because the shadow pass and the shader variants take the error program's id from it.
 */
#include "platform/render/gl/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GlShaders.h"

namespace platform {

namespace {

// Frames between sweeps of the GPU copies whose source is gone.
constexpr unsigned kPurgeEvery = 120;

}  // namespace

GlRenderer::GlRenderer() = default;

// The error program is freed here alone: the variants, destroyed after this body, know it by id
// and skip it.
GlRenderer::~GlRenderer() { _errorProgram.Delete(); }

bool GlRenderer::Init() {
    _errorProgram = GlProgram(GlProgram::Build(glsl::kDepthVs, glsl::kErrorFs, "Error"));
    bool post = _post.Init();
    _shadow.Init(_errorProgram.id());
    if (!_errorProgram || !post) return false;
    _variants.Init(_errorProgram.id());
    if (!_drawer.Init()) return false;
    _targets.Init();
    // Without its sky the background is its plain colour.
    _background.Init();
    return true;
}

void GlRenderer::Draw(Scene& scene, Renderer& owner, Renderer::Stats& stats,
                      const std::vector<Renderer::ScreenQuad>& overlay) {
    _resources.BeginFrame();
    const RenderPreset& preset = QualitySettings::activePreset();
    GlFrame& f = _frame;
    f.owner = &owner;
    f.stats = &stats;
    f.cam = Camera::main();
    f.light = Light::main();
    // Wrapped so the shaders' sines keep their precision in long sessions.
    f.time = static_cast<float>(_resources.frame() % (60u * 3600u)) / 60.0f;
    f.windowWidth = Screen::width();
    f.windowHeight = Screen::height();
    const float scale = owner.windowTakesScale() ? 1.0f : preset.renderScale;
    // At a scale of 0.5 a 1280 by 720 window gets a 640 by 360 target; a window of size 0 still
    // gets 1 by 1.
    f.width = std::max(1, static_cast<int>(f.windowWidth * scale));
    f.height = std::max(1, static_cast<int>(f.windowHeight * scale));
    _targets.Ensure(f.width, f.height);
    _shadow.SyncPreset(preset);

    // Needed every frame, as the post pass of the frame before turned depth testing off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    if (f.cam) {
        DrawScene(scene);
    } else {
        // Without a camera there is no scene texture to copy, so the post pass only sets up the
        // window.
        f.direct = true;
        _background.RunEmpty(f);
    }
    _post.Run(f, _targets.sceneTexture());
    _overlay.Run(f, overlay);
    glBindVertexArray(0);
    glUseProgram(0);
    // The sweep runs on frames 120, 240 and so on. A freed mesh takes its GpuMesh with it, so the
    // shadow pass must not go on using what it remembered.
    if (_resources.frame() % kPurgeEvery == 0 && _resources.Purge()) _shadow.ForgetCache();
}

void GlRenderer::DrawScene(Scene& scene) {
    GlFrame& f = _frame;
    _collect.Run(scene, f, _variants.fallback());
    const RenderPreset& preset = QualitySettings::activePreset();
    f.shadows = f.light && f.light->shadows && preset.shadowMapSize > 0 && !_variants.fallback();
    f.lightDir = f.light ? Normalize(f.light->direction()) : Vec3{0, -1, 0};
    // Neutral values for when the shadow pass is skipped; the frame is a member, and last frame's
    // matrices would otherwise linger in it.
    f.lightVP = f.shadowVP = Mat4::Identity();
    f.shadowMax = {1, 1};
    if (f.shadows) _shadow.Run(f, preset.shadowDistance);
    GlShadowPass::MarkReceivers(f, _drawer.impostor());

    f.direct = _targets.CanDrawDirect(f.width, f.height, f.windowWidth, f.windowHeight,
                                      f.cam->postProcessing);
    _background.Run(f, _targets);
    _opaque.Run(f, _shadow.shadowTexture());
    _transparent.Run(f);
    // The colour mask is global GL state, so whatever the passes left would carry over into the
    // post pass and the overlay.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    _targets.Resolve(f.direct);
}

bool GlRenderer::ReadPixels(std::vector<uint8_t>& out, int& w, int& h, bool withAlpha) {
    w = Screen::width();
    h = Screen::height();
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    if (withAlpha) {
        out = std::move(rgba);
        return true;
    }
    out.resize(static_cast<size_t>(w) * h * 3);
    // Drops every fourth byte: pixel 2 moves from bytes 8 to 10 down to bytes 6 to 8. Rows stay in
    // GL's order, bottom row first.
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
        out[i * 3] = rgba[i * 4];
        out[i * 3 + 1] = rgba[i * 4 + 1];
        out[i * 3 + 2] = rgba[i * 4 + 2];
    }
    return true;
}

// Draws the texture into a temporary w by h target and reads that, so the GPU does the scaling and
// the texture needs no pixels on the CPU side.
bool GlRenderer::ReadTextureScaled(Texture& tex, int w, int h, std::vector<uint8_t>& out) {
    if (w <= 0 || h <= 0) return false;
    FilterMode before = tex.filterMode;
    // TextureFor takes the GL filter from this field, so it is changed for the draw; nearest
    // sampling keeps texels unblended.
    tex.filterMode = FilterMode::Point;
    unsigned src = _resources.TextureFor(tex);
    unsigned fbo = 0, dst = 0;
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &dst);
    glBindTexture(GL_TEXTURE_2D, dst);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        _post.DrawTexture(src, GlPostPass::kKeepAlpha);
        out.resize(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        ok = glGetError() == GL_NO_ERROR;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &dst);
    glBindVertexArray(0);
    glUseProgram(0);
    tex.filterMode = before;
    // Looked up again so that the GL texture gets its old filter back now, not at its next use.
    _resources.TextureFor(tex);
    return ok;
}

}  // namespace platform
