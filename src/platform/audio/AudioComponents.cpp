/*
 * Registers AudioSource, so that prefab loading can find it in the component registry.
 */
#include "platform/audio/AudioComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/audio/AudioSource.h"

namespace platform {
void RegisterAudioComponents() { ComponentRegistry::Register<AudioSource>(); }
}  // namespace platform
