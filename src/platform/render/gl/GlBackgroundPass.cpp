#include "platform/render/gl/GlBackgroundPass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GlShaders.h"
#include "platform/render/gl/GlTargets.h"

namespace platform {

GlBackgroundPass::~GlBackgroundPass() {
    _sky.Delete();
    glDeleteVertexArrays(1, &_vao);
}

bool GlBackgroundPass::Init() {
    _sky = GlProgram(GlProgram::Build(glsl::kSkyVs, glsl::kSkyFs, "Sky"));
    glGenVertexArrays(1, &_vao);
    return static_cast<bool>(_sky);
}

void GlBackgroundPass::Run(const GlFrame& frame, const GlTargets& targets) {
    targets.BindScene(frame.direct);
    Color bg = frame.cam->backgroundColor;
    glClearColor(bg.x, bg.y, bg.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (frame.cam->sky && _sky) DrawSky(frame);
    // The window's alpha stays 1 so screenshots are opaque, as after the post pass.
    if (frame.direct) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

void GlBackgroundPass::DrawSky(const GlFrame& frame) {
    const Camera& cam = *frame.cam;
    Mat4 viewProj = cam.projectionMatrix() * cam.worldToCameraMatrix();
    Vec3 eye = cam.transform().position();
    // The gradient spans the sky in view, so the top of the screen shows the zenith's colour
    // however low the camera looks.
    Camera::Ray topRay = cam.ScreenPointToRay({Screen::width() * 0.5f, Screen::height() * 1.0f, 0});
    float top = std::clamp(topRay.direction.y, 0.05f, 1.0f);
    // Below the horizon the gradient is the clear colour already: only the rows above it are
    // shaded (software GL pays for every pixel of a full-screen pass). The horizon is the
    // line where the plane at the eye's height meets the screen; two of its points beyond
    // the screen's sides bound it.
    float lowest = 0;
    Vec3 f = cam.transform().forward();
    Vec3 level{f.x, 0, f.z};
    if (Length(level) > 0.01f) {
        level = Normalize(level);
        Vec3 side = Cross(Vec3::Up(), level);
        float spread =
            2.0f * cam.GetAspect() * std::tan(cam.fieldOfView * kDeg2Rad * 0.5f) + 1.0f;
        lowest = static_cast<float>(Screen::height());
        for (float k : {-1.0f, 1.0f}) {
            Vec3 s = cam.WorldToScreenPoint(eye + (level + side * (k * spread)) * 10.0f);
            lowest = s.z > 0 ? std::min(lowest, s.y) : 0.0f;
        }
    }
    int firstRow = std::clamp(
        static_cast<int>(lowest / std::max(1, Screen::height()) * frame.height) - 2, 0,
        frame.height);
    if (firstRow >= frame.height) return;
    Color h = cam.backgroundColor, z = cam.sky->color();
    _sky.Use();
    glUniformMatrix4fv(_sky.Uniform("uInvViewProj"), 1, GL_FALSE, Inverse(viewProj).m);
    glUniform3f(_sky.Uniform("uEye"), eye.x, eye.y, eye.z);
    glUniform3f(_sky.Uniform("uHorizon"), h.x, h.y, h.z);
    glUniform3f(_sky.Uniform("uZenith"), z.x, z.y, z.z);
    glUniform1f(_sky.Uniform("uTop"), top);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, firstRow, frame.width, frame.height - firstRow);
    glBindVertexArray(_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    ++frame.stats->drawCalls;
}

void GlBackgroundPass::RunEmpty(const GlFrame& frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.windowWidth, frame.windowHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace platform
