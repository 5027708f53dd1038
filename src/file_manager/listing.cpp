// fm_list: one folder, folders first, each group by lower-cased name. The answer is written as
// JSON text directly: a value tree of a large folder costs more than the listing itself.
#include <algorithm>
#include <numeric>

#include <weft/json_text.hpp>

#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/entry.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/lane.hpp"
#include "file_manager/path_parts.hpp"
#include "file_manager/text.hpp"

namespace tavro::file_manager {

weft::Result<weft::JsonText> fm_list(const std::string& path) {
    auto listing = Listing::open(path);
    if (!listing) return weft::fail(std::move(listing).error());

    // The order's key once per entry, not once per comparison; the rows stay where they are read.
    struct Row {
        std::string key;
        EntryFacts facts;
    };
    std::vector<Row> rows;
    while (auto f = fm_list_entries(*listing, path)) {
        std::string key = lower(f->name);
        rows.push_back({std::move(key), std::move(*f)});
    }
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&rows](std::uint32_t a, std::uint32_t b) {
        const Row& x = rows[a];
        const Row& y = rows[b];
        if (x.facts.dir != y.facts.dir) return x.facts.dir;
        return x.key < y.key;
    });

    std::string out;
    out.reserve(64 + rows.size() * (160 + path.size()));
    out += "{\"entries\":[";
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i) out += ',';
        append_entry_json(out, rows[order[i]].facts);
    }
    out += "],\"parent\":";
    if (auto up = parent(path))
        weft::append_json_string(out, lossy_utf8(*up));
    else
        out += "null";
    out += ",\"path\":";
    weft::append_json_string(out, path);
    out += '}';
    return weft::JsonText{std::move(out)};
}

void fm_list_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, tavro::os_key("path"),
                        [](const weft::App& app, const std::string& path) -> weft::Result<weft::JsonText> {
                            if (auto g = require_file_manager_app(app); !g) return weft::fail(g.error());
                            return fm_list(path);
                        });
}

}  // namespace tavro::file_manager
