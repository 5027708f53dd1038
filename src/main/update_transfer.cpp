// tavro_update_begin and tavro_update_chunk: the update slot, and a progress event per chunk. Both
// run on the transfer lane, off the event loop.
#include <algorithm>
#include <cmath>

#include "dorvel/transfer.hpp"
#include "main/update_commands.hpp"

namespace tavro {

std::int32_t update_percent(std::uint64_t received, std::uint64_t total) {
    if (total == 0) return -1;
    const double percent = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    return static_cast<std::int32_t>(std::min(percent, 100.0));
}

std::string update_progress_json(std::uint64_t received, std::uint64_t total, std::int32_t percent) {
    return "{\"received\":" + std::to_string(received) + ",\"total\":" + std::to_string(total) +
           ",\"percent\":" + std::to_string(percent) + "}";
}

void tavro_update_begin_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), dorvel::lane, weft::state<UpdateSlot>("slot"), tavro::os_key("filename"),
                weft::opt<std::uint64_t>("total"),
                [](const std::shared_ptr<UpdateSlot>& slot, const std::string& filename,
                   std::optional<std::uint64_t> total) {
                    return dorvel::begin_transfer(*slot, dorvel::update_folder, filename, total);
                });
}

void tavro_update_chunk_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), dorvel::lane, weft::app_handle, weft::state<UpdateSlot>("slot"),
                weft::key<weft::LongText>("data"),
                [](weft::App app, const std::shared_ptr<UpdateSlot>& slot,
                   const weft::LongText& data) -> weft::Result<std::uint64_t> {
                    auto got = dorvel::append_chunk(*slot, data.text);
                    if (!got) return weft::fail(std::move(got).error());
                    // After the lock is released; every chunk, unthrottled.
                    app.emit_json(update_progress_event,
                                  update_progress_json(got->received, got->total, update_percent(got->received, got->total)));
                    return got->received;
                });
}

}  // namespace tavro
