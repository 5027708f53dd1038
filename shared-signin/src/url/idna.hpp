// Domain to ASCII (UTS #46 ToASCII with the URL Standard's non-strict options).
#pragma once

#include <string>

namespace tavro::url::detail {

// Converts a percent-decoded UTF-8 domain in place; false when it is not a valid domain.
bool domain_to_ascii(std::string& domain);

}  // namespace tavro::url::detail
