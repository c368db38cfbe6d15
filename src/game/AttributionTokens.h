#pragma once
// The attribution milestones by level count: 25 clear milestones (10, 20, ... 250) and 50
// start milestones (10, 20, ... 500). The tokens are configuration, read once from the
// asset "AttributionTokens".
#include <optional>
#include <string>

namespace tumblix {

class AttributionTokens {
public:
    static std::optional<std::string> LevelEnd(int levelCount);
    static std::optional<std::string> LevelTotal(int levelCount);
    // 6 characters, lower-case letters and digits.
    static bool IsValidToken(const std::string& token);
    // Reads the asset again (tests).
    static void Reload();
};

}  // namespace tumblix
