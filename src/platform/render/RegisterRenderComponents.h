#pragma once

namespace platform {

// Makes the render components known to prefabs by their type names.
void RegisterRenderComponents();

}  // namespace platform
