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

// The most bytes `text` can decode to, with the decoder's spare room: the size `out` needs below.
constexpr std::size_t base64_decoded_bound(std::size_t text_size) { return text_size / 4 * 3 + 3; }

// The same rule into a buffer the caller keeps (of base64_decoded_bound bytes); answers the number
// of bytes decoded.
weft::Result<std::size_t> decode_base64_to(std::string_view text, std::uint8_t* out);

}  // namespace tavro
