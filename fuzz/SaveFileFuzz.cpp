// Feeds arbitrary bytes to the save-file reader: as a scrambled file and, scrambled
// with a valid hash, as save text, so the JSON reader sees every input too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/WeakEncrypter.h"
#include "game/SaveData.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Log::SetEcho(false);
    const std::string& key = tumblix::SaveData::DefaultEncryptionKey();
    vantu::WeakEncrypter::Bytes bytes(data, data + size);

    std::optional<tumblix::SaveData> record;
    if (auto text = vantu::WeakEncrypter::Decrypt(bytes, key))
        vantu::WeakEncrypter::ParseInto(*text, record);

    const std::string asText(reinterpret_cast<const char*>(data), size);
    auto scrambled = vantu::WeakEncrypter::Encrypt(asText, key);
    auto back = vantu::WeakEncrypter::Decrypt(scrambled, key);
    if (!back || *back != asText) __builtin_trap();
    if (!vantu::WeakEncrypter::ParseInto(*back, record) && record) {
        // What was read must write and read back the same.
        std::optional<tumblix::SaveData> again;
        if (vantu::WeakEncrypter::ParseInto(record->ToJsonText(), again) || !again ||
            again->ToJson() != record->ToJson())
            __builtin_trap();
    }
    return 0;
}
