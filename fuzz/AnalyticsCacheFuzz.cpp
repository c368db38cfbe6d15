// Feeds arbitrary bytes to the remote-configuration cache reader as the cache file.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "framework/AnalyticsWrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::WriteInput("remoteconfig.json", data, size);
    auto config = vantu::AnalyticsWrapper::LoadCachedRemoteConfig(file.string());
    if (config) vantu::AnalyticsWrapper::DumpRemoteConfig(config->items);
    return 0;
}
