// The embedded asset table: a static perfect-hash map from page path to a Brotli stream.
#include <brotli/decode.h>

#include <tavro/assets.hpp>

#include "asset_data.hpp"

namespace tavro::assets {

namespace {

// Finds embedded files by hashing the path to one slot and comparing the key stored there, so a
// look-up never probes a second slot. The slot comes from slot_of, which mixes a keyed hash with a
// displacement pair; a path outside the table still lands on some slot, and the comparison turns
// it away. AssetTable::get then decompresses the entry anew on each call, while iterate hands out
// the stored bytes still compressed.
const data::Entry* find(std::string_view key) {
    auto slot = slot_of(key);
    if (!slot) return nullptr;
    const data::Entry& e = data::entries[*slot];
    return e.key == key ? &e : nullptr;
}

// Decodes one whole stream; nothing when it is damaged, truncated or followed by more bytes.
std::optional<std::vector<std::uint8_t>> decompress(std::string_view stored) {
    BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (st == nullptr) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(stored.size());
    const auto* in = reinterpret_cast<const std::uint8_t*>(stored.data());
    std::size_t avail_in = stored.size();
    // Starts as "needs more output" so that the loop runs at least once.
    BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        // With no output space offered, the decoder keeps the text in its own buffer, and the take
        // call below fetches it.
        std::size_t avail_out = 0;
        r = BrotliDecoderDecompressStream(st, &avail_in, &in, &avail_out, nullptr, nullptr);
        std::size_t size = 0;
        const std::uint8_t* chunk = BrotliDecoderTakeOutput(st, &size);
        out.insert(out.end(), chunk, chunk + size);
    }
    BrotliDecoderDestroyInstance(st);
    // All input was offered at once, so a decoder asking for more means a truncated stream, and
    // input left over means trailing bytes.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    return out;
}

class AssetTable final : public weft::AssetProvider {
public:
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
        const data::Entry* e = find(key);
        if (e == nullptr) return std::nullopt;
        return decompress(e->bytes());
    }

    void iterate(const std::function<void(std::string_view, std::string_view)>& fn) const override {
        for (std::size_t i = 0; i < data::entry_count; ++i) fn(data::entries[i].key, data::entries[i].bytes());
    }

    // No content security policy: both hash tables (all pages, per page) are empty.
    std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }
};

}  // namespace

std::optional<std::size_t> slot_of(std::string_view key) {
    // Both counts are divisors below, so an empty table must leave here.
    if (data::entry_count == 0 || data::displacement_count == 0) return std::nullopt;
    const Hash128 h = siphash128(0, data::table_key, key);
    const auto g = static_cast<std::uint32_t>(h.h1 >> 32);
    const auto f1 = static_cast<std::uint32_t>(h.h1);
    const auto f2 = static_cast<std::uint32_t>(h.h2);
    const data::Displacement& d = data::displacements[g % data::displacement_count];
    // For example, f1 = 10, f2 = 4 and the pair d1 = 2, d2 = 3 give 3 + 20 + 4 = 27, which in a
    // table of 7 entries is slot 6.
    const std::uint32_t index = d.d2 + f1 * d.d1 + f2;  // wraps modulo 2^32
    return index % data::entry_count;
}

std::unique_ptr<weft::AssetProvider> make_asset_table() { return std::make_unique<AssetTable>(); }

std::string_view default_icon_rgba() { return {reinterpret_cast<const char*>(data::icon16_rgba), 16 * 16 * 4}; }

}  // namespace tavro::assets
