#pragma once
// The web build's stand-in for the GL loader: the browser's WebGL2 entry points are linked
// directly as OpenGL ES 3.0, so there is nothing to load.
#include <GLES3/gl3.h>

static inline bool epoxy_is_desktop_gl(void) { return false; }
static inline int epoxy_gl_version(void) { return 30; }
