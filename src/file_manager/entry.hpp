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

// What an FmEntry object says, taken from the metadata and the path text.
struct EntryFacts {
    std::uint64_t created = 0;
    bool dir = false;
    std::string ext;  // lower-cased; empty when the path has none
    bool hidden = false;
    bool link = false;
    std::uint64_t modified = 0;
    std::string name;  // as text, like the path
    std::string path;
    bool readonly = false;
    std::uint64_t size = 0;
};

// The facts of the entry at `path` from its own metadata and, for a link, the resolved one
// (nullptr or an error: the link describes itself).
EntryFacts entry_facts(const Meta& own, const weft::Result<Meta, int>* resolved, const std::string& path);
// The same entry read inside an open listing; none when its own metadata cannot be read.
std::optional<EntryFacts> entry_facts_in(const Listing& listing, const char* name, const std::string& path);

// The FmEntry object of the facts, and the same written as JSON text, byte for byte its dump.
weft::Json entry_json(const EntryFacts& facts);
void append_entry_json(std::string& out, const EntryFacts& facts);

// The FmEntry object of the path, or none when the entry's own metadata cannot be read.
std::optional<weft::Json> fm_entry(const std::string& path);
// The same for `name` inside an open listing of `folder`, reading through the listing's folder.
std::optional<weft::Json> fm_entry_in(const Listing& listing, const char* name, const std::string& path);

// True when `a` sorts before `b` in a listing: folders first, then by lower-cased name.
bool fm_entry_order(const weft::Json& a, const weft::Json& b);

// The next entry of the listing that can be described, or none at its end.
std::optional<EntryFacts> fm_list_entries(Listing& listing, const std::string& folder);

// A path where nothing exists: the path itself, else "stem (n).ext" for the first free n.
weft::Result<std::string> fm_unique_path(const std::string& path);

// Copies a file or a whole tree (links followed). Files are created exclusively; what was copied
// before a failure stays. A folder reached again on its own walk fails with ELOOP's text. Pipes
// are made anew as pipes; sockets and devices inside a tree are left out, and refused (EINVAL's
// text) as the source itself.
weft::Status fm_copy_recursive(const std::string& source, const std::string& target);

}  // namespace tavro::file_manager
