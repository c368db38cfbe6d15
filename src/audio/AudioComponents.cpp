/*
 * Registers component types with the platform: its audio components through their own function
 * first, then SoundManager and SoundSynthesizer.
 */
#include "audio/AudioComponents.h"

#include "audio/SoundManager.h"
#include "audio/SoundSynthesizer.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/audio/AudioComponents.h"

namespace vantu {
void RegisterVantuAudioComponents() {
    platform::RegisterAudioComponents();
    platform::ComponentRegistry::Register<SoundManager>();
    platform::ComponentRegistry::Register<SoundSynthesizer>();
}
}  // namespace vantu
