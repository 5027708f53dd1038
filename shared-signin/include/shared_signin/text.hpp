// Small text helpers of the sign-in: UTF-8 validity and Unicode white-space trimming.
#pragma once

#include <string_view>

namespace tavro::shared_signin {

bool is_valid_utf8(std::string_view text);

// The UTF-8 byte-order mark. The JSON reader skips one before the value, where only JSON white
// space may stand, so the callers refuse it themselves.
inline constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// Trims Unicode white space at both ends; `text` must be valid UTF-8.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace tavro::shared_signin
