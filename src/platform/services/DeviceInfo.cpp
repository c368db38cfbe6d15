/*
 * Answers questions about the device and the app from static methods that keep no state.
 * Reachability and a forced language come from ServiceSettings, so a changed setting shows at the
 * next call. SystemLanguage feeds Locale's text to LanguageFromLocale.
 */
#include "platform/services/DeviceInfo.h"

#include <cctype>
#include <cstdlib>

#include "platform/services/ServiceSettings.h"

#ifndef TUMBLIX_VERSION
#define TUMBLIX_VERSION "0.0.0"
#endif

namespace platform {

bool DeviceInfo::IsReachable() { return ServiceSettings::Get().reachable; }

DeviceInfo::Language DeviceInfo::LanguageFromLocale(const std::string& locale) {
    std::string l;
    // tolower needs a non-negative value, hence the cast through unsigned char.
    for (char c : locale) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l.rfind("zh", 0) == 0) {
        // "zh_CN.UTF-8" becomes "zh_cn.utf-8" and matches "cn"; "zh_TW" or a bare "zh" falls
        // through to Chinese.
        if (l.find("cn") != std::string::npos || l.find("hans") != std::string::npos ||
            l.find("sg") != std::string::npos)
            return Language::ChineseSimplified;
        return Language::Chinese;
    }
    if (l.rfind("ja", 0) == 0) return Language::Japanese;
    return Language::Other;
}

DeviceInfo::Language DeviceInfo::SystemLanguage() { return LanguageFromLocale(Locale()); }

std::string DeviceInfo::Locale() {
    const std::string& forced = ServiceSettings::Get().language;
    if (!forced.empty()) return forced;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as unset.
        if (v && *v) return v;
    }
    return "C";
}

std::string DeviceInfo::ProductName() { return "Tumblix"; }
std::string DeviceInfo::AppVersion() { return TUMBLIX_VERSION; }
std::string DeviceInfo::EngineVersion() { return std::string("Tumblix engine ") + TUMBLIX_VERSION; }

}  // namespace platform
