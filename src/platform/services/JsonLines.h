#pragma once
// Appends one JSON value per line to a file below the data folder.
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace platform {

class JsonLines {
public:
    // Errors are logged; the caller goes on.
    static void Append(const std::filesystem::path& file, const nlohmann::json& line);
    // Every line that parses; a missing file gives none.
    static std::vector<nlohmann::json> Read(const std::filesystem::path& file);
};

}  // namespace platform
