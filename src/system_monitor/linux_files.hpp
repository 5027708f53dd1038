// Reading the small files of /proc and /sys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::system_monitor {

// The whole file, or none when it cannot be read.
std::optional<std::string> read_text_file(const std::string& path);

// The file's first whole number (after optional blanks), or none.
std::optional<std::int64_t> read_number_file(const std::string& path);

// The file's first line without its line end, or none.
std::optional<std::string> read_line_file(const std::string& path);

}  // namespace tavro::system_monitor
