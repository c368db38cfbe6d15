/*
 * Holds the shared registry list and logs failed lookups.
 */
#include "framework/AdKeys.h"

#include "platform/core/Log.h"

namespace vantu {

std::vector<AdKeys::Entry>& AdKeys::Registry() {
    // Built on first call, so static initialisers can register.
    static std::vector<Entry> entries;
    return entries;
}

void AdKeys::LogMissing(const std::string& baseName) {
    platform::Log::Error(baseName + " の派生クラスが見当たりません。");
}

}  // namespace vantu
