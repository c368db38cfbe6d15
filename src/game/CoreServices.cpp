#include "game/CoreServices.h"

#include "audio/SoundManager.h"
#include "audio/SoundSynthesizer.h"
#include "framework/SystemService.h"

namespace tumblix {

CoreServices* CoreServices::Instance = nullptr;

void CoreServices::Reflect(platform::FieldVisitor& v) {
    v("systemService", systemService);
    v("soundSynthesizer", soundSynthesizer);
}

// Filled in with the system service's sound manager, vibrator and ad state.
vantu::SoundManager* CoreServices::SoundManager() const { return nullptr; }
vantu::IVibrator* CoreServices::Vibrator() const { return nullptr; }
bool CoreServices::AdPlaying() const { return false; }

}  // namespace tumblix
