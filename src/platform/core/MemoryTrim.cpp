/*
 * Defers a heap trim to a moment the caller picks, through one flag that a request sets and a run
 * consumes, and reads memory figures from /proc.
 */
#include "platform/core/MemoryTrim.h"

#include <cstddef>  // defines __GLIBC__ where it applies
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {
bool gRequested = false;  // main thread only
}

void MemoryTrim::Request() { gRequested = true; }

bool MemoryTrim::requested() { return gRequested; }

bool MemoryTrim::RunIfRequested() {
    if (!gRequested) return false;
    // Cleared whether or not the build can trim; several requests before a run cost one trim.
    gRequested = false;
#if defined(__GLIBC__)
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}

double MemoryTrim::ResidentMb() {
#if defined(__linux__)
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    // The first two fields count pages, not bytes: 25,600 resident pages of 4,096 bytes make 100
    // MB.
    if (!(statm >> pages >> resident)) return 0;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

double MemoryTrim::PeakResidentMb() {
#if defined(__linux__)
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;  // kB
#endif
    return 0;
}

}  // namespace platform
