#pragma once
// Where the game's own files live: the persistent data folder.
#include <string>

namespace vantu {

class SaveDataPathUtil {
public:
    static std::string GetFolderPath();
    static std::string MakeFullPath(const std::string& relativePath);
};

}  // namespace vantu
