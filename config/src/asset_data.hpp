// The generated asset data (asset_table_data.cpp, written by gen_assets.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavro::assets::data {

struct Displacement {
    std::uint32_t d1, d2;
};

struct Entry {
    std::string_view key;
    const unsigned char* stored;  // one Brotli stream of `size` bytes
    std::size_t size;

    std::string_view bytes() const { return {reinterpret_cast<const char*>(stored), size}; }
};

extern const std::uint64_t table_key;
extern const std::uint64_t page_hashes_key;
extern const Displacement displacements[];
extern const std::size_t displacement_count;
extern const Entry entries[];  // in slot order
extern const std::size_t entry_count;
extern const unsigned char* const icon16_rgba;  // 16 x 16 x 4 bytes

}  // namespace tavro::assets::data
