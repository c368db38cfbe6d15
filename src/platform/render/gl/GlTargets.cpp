/*
 * Manages the framebuffers a frame is drawn into: a texture-backed one, plus a multisampled one
 * when the preset asks for more than one sample. Ensure stores the size and sample count that
 * BindScene and Resolve rely on, so it has to run before them. BindScene picks the target and
 * Resolve copies the multisampled colour into the scene texture, so both need the same direct flag
 * within a frame. The GL calls, those in the destructor included, need a current context.
 */
#include "platform/render/gl/GlTargets.h"

#include <epoxy/gl.h>

#include "platform/core/Log.h"
#include "platform/render/QualitySettings.h"

namespace platform {

// GL ignores the name 0 in these calls, so this also works when Ensure never ran or made no
// multisampled objects.
GlTargets::~GlTargets() {
    glDeleteFramebuffers(1, &_msFbo);
    glDeleteRenderbuffers(1, &_msColor);
    glDeleteRenderbuffers(1, &_msDepth);
    glDeleteFramebuffers(1, &_sceneFbo);
    glDeleteTextures(1, &_sceneTex);
    glDeleteRenderbuffers(1, &_sceneDepth);
}

void GlTargets::Init() {
    GLint depthBits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window's own framebuffer names its depth buffer GL_DEPTH; GL_DEPTH_ATTACHMENT is for
    // created framebuffers.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    // A failed query or fewer than 16 bits counts as no depth, and CanDrawDirect then refuses the
    // window.
    _windowHasDepth = glGetError() == GL_NO_ERROR && depthBits >= 16;
}

void GlTargets::DepthTexture(unsigned fbo, unsigned tex, int width, int height, bool sampled) {
    glBindTexture(GL_TEXTURE_2D, tex);
    // 16 bits resolve depth far finer than the shadow bias, at half the memory of 24
    // (stored as 32): 8 MB less for a 2048 map.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, width, height, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    GLint filter = sampled ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (sampled) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling returns the comparison result instead of the depth: with 0.5 stored, a
        // reference of 0.4 passes and 0.6 fails.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    // There is no colour attachment, so drawing and reading colour are switched off; some GL
    // versions call the framebuffer incomplete otherwise.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
}

void GlTargets::Ensure(int w, int h) {
    const RenderPreset& preset = QualitySettings::activePreset();
    int samples = preset.msaaSamples;
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (samples > maxSamples) samples = maxSamples;
    // Compares the clamped count with _requestedSamples, not _targetSamples: if 4 samples fail
    // below, _targetSamples becomes 1 but _requestedSamples stays 4, so the next call returns here
    // instead of trying again.
    if (w == _targetW && h == _targetH && samples == _requestedSamples) return;
    _targetW = w;
    _targetH = h;
    _targetSamples = _requestedSamples = samples;
    if (!_sceneFbo) {
        glGenFramebuffers(1, &_sceneFbo);
        glGenTextures(1, &_sceneTex);
        glGenRenderbuffers(1, &_sceneDepth);
    }
    glBindTexture(GL_TEXTURE_2D, _sceneTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, _sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, _sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _sceneTex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _sceneDepth);
    // Fresh objects for every change: the driver keeps the old storage of a renderbuffer
    // that is given storage again while attached (16 MB at 540x960 each time the quality
    // watcher turned multisampling back on), and no multisampling needs none.
    if (_msFbo) {
        glDeleteFramebuffers(1, &_msFbo);
        glDeleteRenderbuffers(1, &_msColor);
        glDeleteRenderbuffers(1, &_msDepth);
        _msFbo = _msColor = _msDepth = 0;
    }
    if (samples > 1) {
        glGenFramebuffers(1, &_msFbo);
        glGenRenderbuffers(1, &_msColor);
        glGenRenderbuffers(1, &_msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, _msColor);
        // Both attachments need the same sample count for a complete framebuffer, and the colour
        // format matches _sceneTex, which the resolving blit needs on OpenGL ES.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, _msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, _msFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _msDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("Renderer: multisampled target unavailable; drawing without MSAA");
            // With 1 here BindScene picks _sceneFbo and Resolve does nothing; the multisampled
            // objects go at the next change or in the destructor.
            _targetSamples = 1;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlTargets::CanDrawDirect(int w, int h, int windowW, int windowH, bool postProcessing) const {
    return _windowHasDepth && _targetSamples <= 1 && w == windowW && h == windowH &&
           !postProcessing;
}

void GlTargets::BindScene(bool direct) const {
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : (_targetSamples > 1 ? _msFbo : _sceneFbo));
    glViewport(0, 0, _targetW, _targetH);
}

void GlTargets::Resolve(bool direct) const {
    if (direct || _targetSamples <= 1) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _sceneFbo);
    // Only colour is copied; the depth stays behind in the multisampled buffer. The read and draw
    // bindings differ afterwards.
    glBlitFramebuffer(0, 0, _targetW, _targetH, 0, 0, _targetW, _targetH, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
}

}  // namespace platform
