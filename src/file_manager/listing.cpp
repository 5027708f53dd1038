// fm_list: one folder, folders first, each group by lower-cased name.
#include <algorithm>

#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/entry.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/path_parts.hpp"
#include "file_manager/text.hpp"

namespace tavro::file_manager {

weft::Result<weft::Json> fm_list(const std::string& path) {
    auto listing = Listing::open(path);
    if (!listing) return weft::fail(std::move(listing).error());

    // The order's keys once per entry, not once per comparison.
    struct Row {
        bool dir;
        std::string key;
        weft::Json entry;
    };
    std::vector<Row> rows;
    while (auto e = fm_list_entries(*listing, path)) {
        bool dir = (*e)["dir"].get<bool>();
        std::string key = lower((*e)["name"].get_ref<const std::string&>());
        rows.push_back({dir, std::move(key), std::move(*e)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.dir != b.dir) return a.dir;
        return a.key < b.key;
    });
    weft::Json entries = weft::Json::array();
    for (auto& r : rows) entries.push_back(std::move(r.entry));

    auto up = parent(path);
    weft::Json answer = weft::Json::object();
    answer["entries"] = std::move(entries);
    answer["parent"] = up ? weft::Json(lossy_utf8(*up)) : weft::Json(nullptr);
    answer["path"] = path;
    return answer;
}

void fm_list_arm(weft::Request&& req) {
    weft::serve(req, weft::key<std::string>("path"), [&](const std::string& path) -> weft::Result<weft::Json> {
        if (auto g = require_file_manager_app(req.app); !g) return weft::fail(g.error());
        return fm_list(path);
    });
}

}  // namespace tavro::file_manager
