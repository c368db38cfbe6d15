#pragma once
// The shared file of the attribution and install-tracking stand-ins.
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace platform {

class TrackingLog {
public:
    static std::filesystem::path File();
    // Adds the time and the call name and appends the line.
    static void Write(const std::string& sdk, const std::string& call, nlohmann::json fields);
};

}  // namespace platform
