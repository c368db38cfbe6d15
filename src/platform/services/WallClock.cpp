/*
 * Gives the time as fractional seconds since the system clock's epoch, unless a source set by
 * SetSource supplies it.
 */
#include "platform/services/WallClock.h"

#include <chrono>

namespace platform {
namespace {
std::function<double()> g_source;
}

double WallClock::Now() {
    if (g_source) return g_source();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void WallClock::SetSource(std::function<double()> source) { g_source = std::move(source); }

}  // namespace platform
