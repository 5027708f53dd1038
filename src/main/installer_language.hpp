// The interface language chosen by the installer, read from its "Installer Language" value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// An unsigned 32-bit decimal number with an optional leading "+"; nothing otherwise.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view word);

// "fa", "en", "ar" or "" for a Windows language id (its primary part, the low 10 bits).
std::string language_code(std::uint32_t language_id);

// The language of the first candidate key whose "reg query" answers a number; "" when none does.
std::string installer_language(std::string_view product, const std::vector<std::string>& candidates);

// The same for this build: its product name, and the identifier's second dot-separated part.
std::string installer_language();

}  // namespace tavro
