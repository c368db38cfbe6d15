#pragma once
// The user's persistent data folder: TUMBLIX_DATA_DIR when set (tests point it at a
// temporary folder), else $XDG_DATA_HOME/tumblix, else ~/.local/share/tumblix.
#include <filesystem>

namespace platform {

class DataFolder {
public:
    // Read from the environment on every call, so a test can switch folders.
    static std::filesystem::path Path();
    // Path(), created when missing; a folder that cannot be made is logged.
    static std::filesystem::path Ensure();
};

}  // namespace platform
