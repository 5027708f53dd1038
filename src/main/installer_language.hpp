// The interface language chosen by the installer. On Windows it is the installer's "Installer
// Language" value, read through "reg" (the pure parts below); Linux has no such value, so its
// build answers the empty text of a missing value and starts no program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// An unsigned 32-bit decimal number with an optional leading "+"; nothing otherwise.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view word);

// "fa", "en", "ar" or "" for a Windows language id (its primary part, the low 10 bits).
std::string language_code(std::uint32_t language_id);

// reg query HKCU\Software\<candidate>\<product> /v "Installer Language"
std::vector<std::string> reg_query_command(std::string_view product, std::string_view candidate);

// The language in reg's output: its last white-space separated word read as a number; nothing
// when there is no such number (the next candidate is then tried).
std::optional<std::string> language_from_reg_output(const std::string& output);

// The first key parts to try for this build: the identifier's second dot-separated part.
std::vector<std::string> installer_language_candidates();

// Runs `query` (an argument list; its standard output, or nothing when it cannot run) for each
// candidate until one answers a number; "" when none does.
using RegQuery = std::function<std::optional<std::string>(const std::vector<std::string>& argv)>;
std::string installer_language(std::string_view product, const std::vector<std::string>& candidates,
                               const RegQuery& query);

// This system's answer for the running build.
std::string installer_language();

}  // namespace tavro
