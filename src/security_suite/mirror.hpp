// The signature-mirror probe: whether the mirror answers status 200 to curl.
#pragma once

#include <string>

#include "security_suite/suite.hpp"

namespace tavro::security_suite {

// The panel host's "/clamav".
std::string mirror_address();

weft::Json av_update(const std::string& mirror);

}  // namespace tavro::security_suite
