#pragma once
// An invisible rectangle that takes pointer events (a full-screen touch area).
#include "platform/ui/Graphic.h"

namespace platform {

class TouchSurface : public ComponentT<TouchSurface, Graphic> {
public:
    static constexpr const char* kTypeName = "TouchSurface";
    void OnPopulateMesh(std::vector<Renderer::ScreenQuad>& quads) override;
};

}  // namespace platform
