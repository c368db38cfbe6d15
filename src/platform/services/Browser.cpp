#include "platform/services/Browser.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#endif

#include <cctype>

#include "platform/core/Log.h"

extern char** environ;

namespace platform {

bool Browser::IsWebAddress(const std::string& url) {
    std::string head;
    for (size_t i = 0; i < url.size() && i < 8; ++i)
        head += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    const bool scheme = head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
    if (!scheme) return false;
    const size_t hostStart = url.find("//") + 2;
    if (hostStart >= url.size() || url[hostStart] == '/') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

bool Browser::OpenUrl(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Error("Browser: not an http(s) address, not opened: " + url);
        return false;
    }
#ifdef __EMSCRIPTEN__
    // In the page the browser itself opens it, in a new tab that cannot reach back.
    int opened = EM_ASM_INT({ return window.open(UTF8ToString($0), '_blank', 'noopener') ? 1 : 0; },
                            url.c_str());
    (void)opened;  // with noopener the browser reports null even when the tab opened
    return true;
#else
    std::string opener = "xdg-open", arg = url;
    char* argv[] = {opener.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) {
        Log::Error("Browser: cannot start xdg-open for " + url);
        return false;
    }
    // The opener may run for a while (it can be the browser itself): something must wait
    // for its end, or each link opened leaves a zombie process behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
#endif
}

}  // namespace platform
