#pragma once
// The device's vibration: SDL haptics on the first device that can rumble; the settings
// can pretend a vibrator for demos, in which case each pulse is only logged.
#include <string>

namespace platform {

class VibrationDevice {
public:
    // Asked once per run (or after Reset).
    static bool HasVibrator();
    // False with `error` set when the device refused.
    static bool Vibrate(int milliseconds, std::string* error = nullptr);
    static int pulseCount();
    static void Reset();
};

}  // namespace platform
