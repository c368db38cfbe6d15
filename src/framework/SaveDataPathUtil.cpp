/*
 * Builds paths in the platform's data folder, asking DataFolder for it on each call instead of
 * caching it.
 */
#include "framework/SaveDataPathUtil.h"

#include "platform/store/DataFolder.h"

namespace vantu {

std::string SaveDataPathUtil::GetFolderPath() { return platform::DataFolder::Ensure().string(); }

std::string SaveDataPathUtil::MakeFullPath(const std::string& relativePath) {
    return (platform::DataFolder::Ensure() / relativePath).string();
}

}  // namespace vantu
