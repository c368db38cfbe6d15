#include "platform/render/gl/GlBackgroundPass.h"

#include <epoxy/gl.h>

#include "platform/render/Camera.h"
#include "platform/render/gl/GlTargets.h"

namespace platform {

void GlBackgroundPass::Run(const GlFrame& frame, const GlTargets& targets) {
    targets.BindScene(frame.direct);
    Color bg = frame.cam->backgroundColor;
    glClearColor(bg.x, bg.y, bg.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The window's alpha stays 1 so screenshots are opaque, as after the post pass.
    if (frame.direct) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

void GlBackgroundPass::RunEmpty(const GlFrame& frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.windowWidth, frame.windowHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace platform
