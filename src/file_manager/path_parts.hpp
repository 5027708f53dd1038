// Parts of a path text by this group's rules: trailing separators and "." components are ignored,
// and a root or a path ending in ".." has no file name. Paths are bytes, used as received.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::file_manager {

inline constexpr char kSeparator = '/';

// The components: "/" for the root, then the names and ".." parts.
std::vector<std::string_view> components(std::string_view path);

std::optional<std::string_view> file_name(std::string_view path);
// After the last dot of the file name, when it holds a dot that is not its first character.
std::optional<std::string_view> extension(std::string_view path);
// The file name without the last dot and the extension, else the whole file name (or empty).
std::string_view stem(std::string_view path);
// The path without its last component; none for a root or an empty path.
std::optional<std::string> parent(std::string_view path);

// The name joined onto the folder with one separator.
std::string join(std::string_view folder, std::string_view name);
// The path with its file name (when it has one) replaced by `name`.
std::string with_file_name(std::string_view path, std::string_view name);

// The other path's components are a leading run of the path's own (a path is inside itself).
bool is_inside(std::string_view path, std::string_view other);

}  // namespace tavro::file_manager
