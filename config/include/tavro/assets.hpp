// The embedded assets: start page, splash page, icon and font, compressed into the program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <weft/context.hpp>

namespace tavro::assets {

// The asset table, for the application context.
std::unique_ptr<weft::AssetProvider> make_asset_table();

// The product icon at 16 x 16, RGBA, rows from the top (1,024 bytes).
std::string_view default_icon_rgba();

// SipHash-c-d with the 128-bit result, in its two 64-bit halves; the table uses SipHash-1-3.
struct Hash128 {
    std::uint64_t h1 = 0, h2 = 0;
};
Hash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::string_view data, int c_rounds = 1, int d_rounds = 3);

// The table slot that `key` hashes to (whether or not the key is there); nothing for an empty table.
std::optional<std::size_t> slot_of(std::string_view key);

}  // namespace tavro::assets
