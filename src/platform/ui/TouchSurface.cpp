/*
 * Lets Graphic append its quads, then cuts the list back, so nothing is drawn.
 */
#include "platform/ui/TouchSurface.h"

namespace platform {

void TouchSurface::OnPopulateMesh(std::vector<Renderer::ScreenQuad>& quads) {
    size_t before = quads.size();
    Graphic::OnPopulateMesh(quads);
    quads.resize(before);
}

}  // namespace platform
