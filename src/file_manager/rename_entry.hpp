// The system's rename that never replaces: an entry at the target makes it fail with EEXIST.
#pragma once

#include <string>

#include <weft/result.hpp>

namespace tavro::file_manager {

weft::Status rename_entry(const std::string& from, const std::string& to);

// The no-replace rename call itself (renameat2 with RENAME_NOREPLACE): 0, or -1 with errno set.
// A seam, so the fallback for file systems that refuse it can be reached on any disk.
using NoReplaceRename = int (*)(const char* from, const char* to);
extern NoReplaceRename no_replace_rename;

}  // namespace tavro::file_manager
