/*
 * Sends vibration pulses to the device through one lazily built shared object, dropping a pulse
 * that follows the last accepted one too closely.
 */
#include "framework/Vibrator.h"

#include <memory>

#include "platform/core/Log.h"
#include "platform/services/VibrationDevice.h"
#include "platform/services/WallClock.h"

namespace vantu {
namespace {
std::unique_ptr<Vibrator>& Shared() {
    static std::unique_ptr<Vibrator> v;
    return v;
}
}  // namespace

Vibrator::Vibrator() : Enabled(platform::VibrationDevice::HasVibrator()) {}

Vibrator& Vibrator::Instance() {
    auto& v = Shared();
    if (!v) v.reset(new Vibrator());
    return *v;
}

void Vibrator::ResetInstance() { Shared().reset(); }

void Vibrator::Fire(int milliseconds) {
    const double now = platform::WallClock::Now();
    if (now - lastFireTime < kMinInterval) return;
    // Stored before the device call, so a pulse that fails also starts the kMinInterval wait.
    lastFireTime = now;
    try {
        std::string error;
        // Thrown so that a reported failure and a thrown one share the logging and OnError path
        // below.
        if (!platform::VibrationDevice::Vibrate(milliseconds, &error))
            throw std::runtime_error(error);
    } catch (const std::exception& e) {
        platform::Log::Exception(e, "Vibrator");
        if (OnError) OnError(e.what());
    }
}

}  // namespace vantu
