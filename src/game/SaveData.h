#pragma once
// The game's save record: progress and endless-mode state over the framework fields.
#include <memory>
#include <optional>
#include <string>

#include "framework/SaveDataBase.h"

namespace vantu {
class FileWriter;
}

namespace tumblix {

class SaveData : public vantu::SaveDataBase {
public:
    // Reads "savedata.bin"; any error is logged and gives a fresh record.
    static std::unique_ptr<SaveData> Load(vantu::FileWriter* fileWriter);

    vantu::FileWriter* FileWriter() const override { return fileWriter; }
    std::optional<std::string> EncryptionKey() const override;

    // The scrambling key is a setting so a product can change it; its default is fixed
    // for good, as every build that reads the same files must agree on it.
    static const std::string& DefaultEncryptionKey();
    static void SetEncryptionKey(std::optional<std::string> key);

    // The best score shows as a number with at most two rank letters ("8192ZZ").
    static constexpr int32_t kMaxLogNumber = 7033;

    void Reflect(Fields& v) override;

    int32_t level = 0;
    int32_t rendererLevel = 0;
    int32_t totalLevelCount = 0;
    int32_t bestScoreLogN = 0;
    bool hasPlayInfinity = false;
    bool unlockInfinity = false;

    vantu::FileWriter* fileWriter = nullptr;
};

}  // namespace tumblix
