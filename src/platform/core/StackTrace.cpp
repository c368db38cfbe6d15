#include "platform/core/StackTrace.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#endif

namespace platform {

std::string CurrentStackTrace(int skipFrames) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    void* frames[32];
    int n = backtrace(frames, 32);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
    if (!symbols) return "";
    std::string out;
    for (int i = 1 + skipFrames; i < n; ++i) {
        std::string line = symbols.get()[i];
        // The address in brackets moves with each start (address-space randomisation); the
        // offset in the file stays, so the same fault gives the same text in every process.
        if (auto bracket = line.rfind(" ["); bracket != std::string::npos && line.back() == ']')
            line.erase(bracket);
        // Demangle the "(name+offset)" part when there is one.
        auto open = line.find('('), plus = line.find('+', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            std::string mangled = line.substr(open + 1, plus - open - 1);
            int status = 0;
            char* dem = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
            if (status == 0 && dem) line = line.substr(0, open + 1) + dem + line.substr(plus);
            std::free(dem);
        }
        out += "  at " + line + "\n";
    }
    return out;
#else
    (void)skipFrames;
    return "";
#endif
}

}  // namespace platform
