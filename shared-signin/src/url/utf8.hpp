// UTF-8 validation and repair (invalid sequences become U+FFFD, as a UTF-8 decoder does).
#pragma once

#include <string>
#include <string_view>

namespace tavro::url::detail {

bool utf8_valid(std::string_view bytes);
void utf8_append_replacing(std::string& out, std::string_view bytes);

}  // namespace tavro::url::detail
