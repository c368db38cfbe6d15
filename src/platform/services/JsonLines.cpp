/*
 * Writes and reads files that hold one JSON value per line, opening the file anew on each call.
 */
#include "platform/services/JsonLines.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/JsonText.h"
#include "platform/core/Log.h"

namespace platform {

void JsonLines::Append(const std::filesystem::path& file, const nlohmann::json& line) {
    std::error_code ec;
    // ec keeps this from throwing; a folder that is still absent shows up as a failed open below.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) {
        Log::Error("Cannot append to " + file.string());
        return;
    }
    // An indent of -1 keeps the value on one line, and replace swaps invalid UTF-8 for U+FFFD
    // where dump would otherwise throw.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (!out) Log::Error("Write failed: " + file.string());
}

std::vector<nlohmann::json> JsonLines::Read(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (auto j = ParseJson(line)) out.push_back(std::move(*j));
    }
    return out;
}

}  // namespace platform
