#pragma once
// Opens a web page with the desktop's opener, started directly (no shell), and only for
// http and https addresses.
#include <string>

namespace platform {

class Browser {
public:
    static bool IsWebAddress(const std::string& url);
    // False (logged) when the address is refused or the opener cannot start.
    static bool OpenUrl(const std::string& url);
};

}  // namespace platform
