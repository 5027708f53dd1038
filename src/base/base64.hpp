// Base64 text of one transfer chunk to bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <weft/result.hpp>

namespace tavro {

// Standard alphabet; tab, LF, CR and space are skipped anywhere; the first '=' ends the input;
// "=" padding is never required and the bits of an incomplete last group are dropped.
// Any other byte fails with "bad base64".
weft::Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace tavro
