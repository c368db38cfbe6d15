#pragma once
namespace vantu {
// Registers SoundManager and SoundSynthesizer with the prefab registry.
void RegisterVantuAudioComponents();
}  // namespace vantu
