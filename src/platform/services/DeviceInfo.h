#pragma once
// Reachability, system language and the app's name and versions.
#include <string>

namespace platform {

class DeviceInfo {
public:
    enum class Language { Chinese, ChineseSimplified, Japanese, Other };

    static bool IsReachable();
    // The setting when given, else LC_ALL, LC_MESSAGES, LANG ("zh_CN.UTF-8", "ja_JP"...).
    static Language SystemLanguage();
    // The locale that decides it: the setting, else the first of those set; "C" for none.
    static std::string Locale();
    static Language LanguageFromLocale(const std::string& locale);
    static std::string ProductName();
    static std::string AppVersion();
    static std::string EngineVersion();
};

}  // namespace platform
