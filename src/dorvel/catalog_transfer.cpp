// The catalog's transfer commands over its slot: begin, chunk, cancel. They run on the group's lane,
// off the event loop (a chunk decodes and writes megabytes), one at a time in arrival order.
#include "dorvel/arms.hpp"
#include "dorvel/transfer.hpp"

namespace tavro::dorvel {

void tavro_dorvel_begin_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), lane, weft::state<CatalogSlot>("slot"), tavro::os_key("filename"),
                weft::opt<std::uint64_t>("total"),
                [](const std::shared_ptr<CatalogSlot>& slot, const std::string& filename,
                   std::optional<std::uint64_t> total) { return begin_transfer(*slot, catalog_folder, filename, total); });
}

void tavro_dorvel_chunk_arm(weft::Request&& req) {
    // The base64 text is read where the message holds it, not copied into a string first.
    weft::serve_on_lane(std::move(req), lane, weft::state<CatalogSlot>("slot"), weft::key<weft::LongText>("data"),
                        [](const std::shared_ptr<CatalogSlot>& slot, const weft::LongText& data) -> weft::Result<std::uint64_t> {
                            auto got = append_chunk(*slot, data.text);
                            if (!got) return weft::fail(std::move(got).error());
                            return got->received;
                        });
}

void tavro_dorvel_cancel_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), lane, weft::state<CatalogSlot>("slot"),
                [](const std::shared_ptr<CatalogSlot>& slot) { return cancel_transfer(*slot); });
}

}  // namespace tavro::dorvel
