// The quarantine: a record of each set-aside file (its path and whole content) in the state, and a
// copy in the quarantine folder; restoring writes the kept content back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "security_suite/suite.hpp"

namespace tavro::security_suite {

// The last component of the path when it is a name ("." components and trailing slashes left
// out), else "file".
std::string quarantined_name(const std::string& path);

weft::Json quarantine_item_json(const std::string& name, const QuarantineItem& item);

// Bodies; `folder` is where the copies go (the arms pass kQuarantineDir).
weft::Result<weft::Json> av_quarantine(SecurityData& data, const std::string& path,
                                       const std::filesystem::path& folder);
weft::Json av_quarantine_list(const SecurityData& data);
weft::Result<weft::Json> av_quarantine_restore(SecurityData& data, const std::string& name);
weft::Result<weft::Json> av_quarantine_delete(SecurityData& data, const std::string& name);

}  // namespace tavro::security_suite
