/*
 * Loads the save record and describes its fields with their allowed ranges. One process-wide key
 * setting serves both Load and EncryptionKey, so a different key has to be set before the first
 * Load that needs it.
 */
#include "game/SaveData.h"

#include "framework/WeakEncrypter.h"
#include "platform/core/Log.h"

#ifndef TUMBLIX_SAVE_KEY
#define TUMBLIX_SAVE_KEY "Tb7qR2mXk9Lw"
#endif

namespace tumblix {
namespace {
// Seeded with the default key on first use, which avoids depending on the order of static
// initialisation across files.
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
    // Set after the move above, which replaces the whole record and would overwrite a pointer
    // assigned earlier.
    record->fileWriter = fileWriter;
    return record;
}

void SaveData::Reflect(Fields& v) {
    SaveDataBase::Reflect(v);
    // The last two arguments are the bounds of the number, from 0 up to the given maximum.
    v("level", level, 0, kMaxCount);
    v("rendererLevel", rendererLevel, 0, kMaxCount);
    v("totalLevelCount", totalLevelCount, 0, kMaxCount);
    v("bestScoreLogN", bestScoreLogN, 0, kMaxLogNumber);
    v("hasPlayInfinity", hasPlayInfinity);
    v("unlockInfinity", unlockInfinity);
}

}  // namespace tumblix
