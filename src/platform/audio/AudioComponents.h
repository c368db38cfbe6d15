#pragma once
namespace platform {
// Registers the audio components with the prefab registry.
void RegisterAudioComponents();
}  // namespace platform
