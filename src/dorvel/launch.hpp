// Starting an installed program of the maker, given its program file or its folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <weft/result.hpp>

namespace tavro::dorvel {

// One folder level's entry names one by one (an error for an entry that cannot be read); nothing
// at the end.
using Listing = std::function<std::optional<weft::Result<std::string>>()>;

// The entries of one folder level that qualify as an app's program (a name ending in ".exe" that
// does not begin with "unins", whatever the case), in ascending byte order of their paths.
// Unreadable entries are skipped.
std::vector<std::filesystem::path> list_catalog_dir(const std::filesystem::path& folder, const Listing& next);
// The same over the folder itself; a folder that cannot be listed answers the system's error text.
weft::Result<std::vector<std::filesystem::path>> list_catalog_dir(const std::filesystem::path& folder);

// The launch rule: the maker's name in the path, an existing path outside the received-installer
// folders, a program in a folder; then the system's opener.
weft::Status launch_installed(std::string path);

}  // namespace tavro::dorvel
