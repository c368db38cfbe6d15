/*
 * Binds the window and, unless the scene was drawn straight into it, covers it with one triangle
 * that samples the scene's texture. Init has to succeed before Run or DrawTexture, which share its
 * program and vertex array.
 */
#include "platform/render/gl/GlPostPass.h"

#include <epoxy/gl.h>

#include "platform/render/Camera.h"
#include "platform/render/gl/GlShaders.h"

namespace platform {

GlPostPass::~GlPostPass() {
    _program.Delete();
    glDeleteVertexArrays(1, &_fsVao);
}

bool GlPostPass::Init() {
    _program = GlProgram(GlProgram::Build(glsl::kPostVs, glsl::kPostFs, "Post"));
    glGenVertexArrays(1, &_fsVao);
    return static_cast<bool>(_program);
}

void GlPostPass::Run(const GlFrame& frame, unsigned sceneTexture) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.windowWidth, frame.windowHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    if (frame.direct) return;
    DrawTexture(sceneTexture, frame.cam && frame.cam->postProcessing ? kPostProcess : kCopy);
    ++frame.stats->drawCalls;
}

void GlPostPass::DrawTexture(unsigned texture, Mode mode) {
    _program.Use();
    glUniform1i(_program.Uniform("uScene"), 0);
    glUniform1i(_program.Uniform("uPost"), mode);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The array has no attributes set, but a core profile draws nothing unless some vertex array
    // is bound.
    glBindVertexArray(_fsVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace platform
