/*
 * Finds a rumble device once and sends pulses to it. HasVibrator and Vibrate both run Probe first,
 * which fills the shared state g on the first call. Reset closes the device and clears g, so the
 * next call probes and reads the setting again.
 */
#include "platform/services/VibrationDevice.h"

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/services/ServiceSettings.h"

namespace platform {
namespace {
struct State {
    bool probed = false, has = false, pretend = false;
    SDL_Haptic* haptic = nullptr;
    int pulses = 0;
};
State g;

void Probe() {
    if (g.probed) return;
    g.probed = true;
    g.pretend = ServiceSettings::Get().pretendVibrator;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
        for (int i = 0; i < SDL_NumHaptics() && !g.haptic; ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            // Keeps the first device that supports and starts rumble, and closes those that do
            // not.
            if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
                g.haptic = h;
            else if (h)
                SDL_HapticClose(h);
        }
    }
    // Pretending only fills in for absent hardware; a real device is still used when found.
    g.has = g.haptic != nullptr || g.pretend;
}
}  // namespace

bool VibrationDevice::HasVibrator() {
    Probe();
    return g.has;
}

bool VibrationDevice::Vibrate(int milliseconds, std::string* error) {
    Probe();
    if (!g.has) {
        if (error) *error = "no vibrator";
        return false;
    }
    // Counted before playing, so a pulse the device refuses is included.
    ++g.pulses;
    if (!g.haptic) {
        Log::Info("Vibrate: " + std::to_string(milliseconds) + " ms");
        return true;
    }
    if (SDL_HapticRumblePlay(g.haptic, 0.75f, static_cast<Uint32>(milliseconds)) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    return true;
}

int VibrationDevice::pulseCount() { return g.pulses; }

void VibrationDevice::Reset() {
    if (g.haptic) SDL_HapticClose(g.haptic);
    g = State();
}

}  // namespace platform
