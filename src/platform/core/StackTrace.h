#pragma once
#include <string>

namespace platform {
// A readable text of the caller's stack, one frame a line; empty where unavailable.
std::string CurrentStackTrace(int skipFrames = 0);
}  // namespace platform
