// What the commands share: the entry record, its order, the listing step, free names and the
// recursive copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <weft/invoke.hpp>
#include <weft/result.hpp>

#include "file_manager/fs.hpp"

namespace tavro::file_manager {

inline constexpr std::string_view kNameTaken = "a file with this name already exists";

// Seconds since 1970; a time before it, or one the file system does not keep, gives 0.
std::uint64_t fm_unix_seconds(std::optional<std::int64_t> seconds);

// The FmEntry object of the path, or none when the entry's own metadata cannot be read.
std::optional<weft::Json> fm_entry(const std::string& path);
// The same for `name` inside an open listing of `folder`, reading through the listing's folder.
std::optional<weft::Json> fm_entry_in(const Listing& listing, const char* name, const std::string& path);

// True when `a` sorts before `b` in a listing: folders first, then by lower-cased name.
bool fm_entry_order(const weft::Json& a, const weft::Json& b);

// The next entry of the listing that can be described, or none at its end.
std::optional<weft::Json> fm_list_entries(Listing& listing, const std::string& folder);

// A path where nothing exists: the path itself, else "stem (n).ext" for the first free n.
weft::Result<std::string> fm_unique_path(const std::string& path);

// Copies a file or a whole tree (links followed). Files are created exclusively; what was copied
// before a failure stays. A folder reached again on its own walk fails with ELOOP's text.
weft::Status fm_copy_recursive(const std::string& source, const std::string& target);

}  // namespace tavro::file_manager
