/*
 * Builds one record per tracking call and hands it to JsonLines, with the sdk field telling apart
 * the callers that share the file.
 */
#include "platform/services/TrackingLog.h"

#include <nlohmann/json.hpp>

#include "platform/core/Time.h"
#include "platform/services/JsonLines.h"
#include "platform/store/DataFolder.h"

namespace platform {

std::filesystem::path TrackingLog::File() { return DataFolder::Path() / "attribution.jsonl"; }

void TrackingLog::Write(const std::string& sdk, const std::string& call, nlohmann::json fields) {
    nlohmann::json j = {{"time", Time::realtimeSinceStartup()}, {"sdk", sdk}, {"call", call}};
    // Copied last, so a field called time, sdk or call replaces the standard one.
    for (auto it = fields.begin(); it != fields.end(); ++it) j[it.key()] = *it;
    JsonLines::Append(File(), j);
}

}  // namespace platform
