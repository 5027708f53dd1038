// Reading the small files of /proc and /sys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::system_monitor {

// The whole file, or none when it cannot be read.
std::optional<std::string> read_text_file(const std::string& path);

// The file's first whole number (after optional blanks), or none.
std::optional<std::int64_t> read_number_file(const std::string& path);

// The file's first line without its line end, or none.
std::optional<std::string> read_line_file(const std::string& path);

// A symbolic link's target as written, or none when it is no readable link.
std::optional<std::string> read_link(const std::string& path);

// The names in a folder, sorted, without "." and ".."; none when it cannot be read.
std::vector<std::string> folder_entries(const std::string& path);

}  // namespace tavro::system_monitor
