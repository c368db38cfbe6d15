#pragma once
namespace vantu {
// Registers the framework's service components (system service, ad service and bootstrap,
// no-connection window, consent dialog, debug menu, hidden command, frame-rate view).
void RegisterFrameworkComponents();
}  // namespace vantu
