// The commands that only read or change the suite's state: status, shielded folders, real-time flag.
#pragma once

#include <string>

#include "security_suite/suite.hpp"

namespace tavro::security_suite {

weft::Json status(const SecurityData& data);
weft::Json shield_folders(const SecurityData& data);
// Adds the folder unless an entry with the same bytes is listed already.
weft::Json shield_add(SecurityData& data, const std::string& folder);
// Removes every entry with the same bytes.
weft::Json shield_remove(SecurityData& data, const std::string& folder);
weft::Json rt_protect(SecurityData& data, bool on);

}  // namespace tavro::security_suite
