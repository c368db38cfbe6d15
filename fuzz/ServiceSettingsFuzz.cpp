// Feeds arbitrary bytes to the service stand-ins as their settings file in the data folder,
// and each line as a command-line "name=value" setting.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "platform/services/ServiceSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("services.json", data, size);
    platform::ServiceSettings::Reload();
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(lines, line)) platform::ServiceSettings::Get().Apply(line);
    return 0;
}
