// Feeds arbitrary text to the system record reader as it is stored in the key-value store.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "framework/SystemService.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Log::SetEcho(false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto j = platform::ParseJson(text);
    if (!j) return 0;
    vantu::SystemService::SaveData record(250.0f);
    if (!record.FromJson(*j)) return 0;
    // Verify takes the same 250.0f the record was built with, and must leave msaa and urpDpi
    // non-zero whatever the input held.
    record.Verify(250.0f);
    if (record.msaa == 0 || record.urpDpi == 0.0f) __builtin_trap();
    vantu::SystemService::SaveData again(250.0f);
    // The second reader gets text the record wrote itself, so a refusal is as fatal here as a
    // changed value.
    if (!again.FromJson(nlohmann::json::parse(record.ToJsonText())) ||
        again.ToJson() != record.ToJson())
        __builtin_trap();
    // The result is dropped; the call only has to survive arbitrary text.
    vantu::SystemService::SaveData::ParseUtc(record.firstOpenTime);
    return 0;
}
