// The system's rename that never replaces: an entry at the target makes it fail with EEXIST.
#pragma once

#include <string>

#include <weft/result.hpp>

namespace tavro::file_manager {

weft::Status rename_entry(const std::string& from, const std::string& to);

}  // namespace tavro::file_manager
