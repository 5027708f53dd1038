// Scanning for the standard antivirus test file: one file, one folder level, or a whole tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "security_suite/suite.hpp"

namespace tavro::security_suite {

inline constexpr std::string_view kSignatureName = "EICAR-Test-File";

// The signature name when the file at `path` holds the test string anywhere; nothing when it does
// not, or when it is not a regular file that can be read.
std::optional<std::string_view> eicar_check(const std::string& path);

// Walks the tree at `path` (following links, each folder once), adding every file examined to
// `count` and appending a finding {"path", "signature"} per infected file to `findings`.
void security_scan_walk(const std::string& path, std::uint64_t& count, weft::Json& findings);

// Bodies of the three scan commands.
weft::Result<weft::Json> av_scan(const std::string& mode, const std::optional<std::string>& path);
weft::Json usb_scan(const std::string& path);
weft::Json download_check(const std::string& path);

// A folder path with an entry's name joined on.
std::string join_entry(std::string_view folder, std::string_view name);

}  // namespace tavro::security_suite
