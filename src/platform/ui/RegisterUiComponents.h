#pragma once

namespace platform {

// Makes the UI components known to prefabs and installs the UI overlay in the renderer.
void RegisterUiComponents();

}  // namespace platform
