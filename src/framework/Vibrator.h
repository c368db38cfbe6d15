#pragma once
// The device vibration with a minimum spacing between pulses of any kind.
#include <functional>
#include <string>

namespace vantu {

class Vibrator {
public:
    static constexpr double kMinInterval = 0.125;

    // The shared instance, created on first use.
    static Vibrator& Instance();
    // Drops the shared instance (tests); the next Instance() asks the device again.
    static void ResetInstance();

    bool Enabled = false;
    int AndroidWeakDuration = 5;
    int AndroidStrongDuration = 100;
    bool IosOldVibratorReplacementEnabled = false;
    bool IosHasOldVibrator = false;
    std::function<void(const std::string&)> OnError;
    double lastFireTime = -1e300;

    void VibrateWeak() { Fire(AndroidWeakDuration); }
    void VibrateStrong() { Fire(AndroidStrongDuration); }
    void VibrateDefault() { Fire(400); }
    void VibratePlatformApi() {
        if (Enabled) Fire(400);
    }

private:
    Vibrator();
    void Fire(int milliseconds);
};

}  // namespace vantu
