#include "platform/core/MemoryTrim.h"

#include <cstddef>  // defines __GLIBC__ where it applies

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
    gRequested = false;
#if defined(__GLIBC__)
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}

}  // namespace platform
