#include "game/SaveData.h"

#include <nlohmann/json.hpp>

#include "framework/JsonField.h"
#include "framework/WeakEncrypter.h"
#include "platform/core/Log.h"

#ifndef TUMBLIX_SAVE_KEY
#define TUMBLIX_SAVE_KEY "Tb7qR2mXk9Lw"
#endif

namespace tumblix {
namespace {
constexpr const char* kRecord = "SaveData";

std::optional<std::string>& KeySetting() {
    static std::optional<std::string> key = SaveData::DefaultEncryptionKey();
    return key;
}
}  // namespace

const std::string& SaveData::DefaultEncryptionKey() {
    static const std::string key = TUMBLIX_SAVE_KEY;
    return key;
}

void SaveData::SetEncryptionKey(std::optional<std::string> key) { KeySetting() = std::move(key); }

std::optional<std::string> SaveData::EncryptionKey() const { return KeySetting(); }

std::unique_ptr<SaveData> SaveData::Load(vantu::FileWriter* fileWriter) {
    std::optional<SaveData> loaded;
    auto error = vantu::WeakEncrypter::Load(KeySetting(), FullPath(), loaded);
    auto record = std::make_unique<SaveData>();
    if (error)
        platform::Log::Error(error->ToString());
    else
        *record = std::move(*loaded);
    record->fileWriter = fileWriter;
    return record;
}

nlohmann::ordered_json SaveData::ToJson() const {
    nlohmann::ordered_json j = SaveDataBase::ToJson();
    j["level"] = level;
    j["rendererLevel"] = rendererLevel;
    j["totalLevelCount"] = totalLevelCount;
    j["bestScoreLogN"] = bestScoreLogN;
    j["hasPlayInfinity"] = hasPlayInfinity;
    j["unlockInfinity"] = unlockInfinity;
    return j;
}

bool SaveData::FromJson(const nlohmann::json& j) {
    if (!SaveDataBase::FromJson(j)) return false;
    vantu::JsonField::Read(j, "level", level, 0, kMaxCount, kRecord);
    vantu::JsonField::Read(j, "rendererLevel", rendererLevel, 0, kMaxCount, kRecord);
    vantu::JsonField::Read(j, "totalLevelCount", totalLevelCount, 0, kMaxCount, kRecord);
    vantu::JsonField::Read(j, "bestScoreLogN", bestScoreLogN, 0, kMaxLogNumber, kRecord);
    vantu::JsonField::Read(j, "hasPlayInfinity", hasPlayInfinity, kRecord);
    vantu::JsonField::Read(j, "unlockInfinity", unlockInfinity, kRecord);
    return true;
}

}  // namespace tumblix
