#pragma once
// The one way outside JSON text (assets, saves, records, recordings) is parsed. It refuses
// text nested deeper than kMaxJsonDepth before the parser sees it: a parsed tree is
// copied, dumped and walked recursively (the prefab builder walks it per object), so a
// file of ten thousand nested arrays would overflow the stack. The game's own files nest
// less than twenty deep.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

constexpr int kMaxJsonDepth = 128;

// False, and error says where, when arrays and objects nest deeper than kMaxJsonDepth.
// Text that is not JSON passes: the parser reports that better.
bool CheckJsonDepth(std::string_view text, std::string* error = nullptr);

// The parsed value; none, and error set to the depth or syntax fault with its line and
// column, otherwise.
std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error = nullptr);

}  // namespace platform
