// fm_search: entries below a folder whose own name holds the query, depth first, links never
// entered, bounded by the visit limit and the hit limit.
#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/entry.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/lane.hpp"
#include "file_manager/path_parts.hpp"
#include "file_manager/text.hpp"

namespace tavro::file_manager {

// Each folder is listed to its end before one of its subfolders is opened, and the subfolder found
// last is walked first, which sets the order of the hits.
weft::Json fm_search(const std::string& root, const std::string& query, std::uint64_t limit) {
    // Both sides are lower-cased, so "PNG" finds "shot.Png". An empty query is found in every name
    // and so matches every entry.
    const std::string needle = lower(query);
    std::vector<std::string> stack{root};
    std::uint64_t visited = 0;
    weft::Json hits = weft::Json::array();
    bool ended = false;
    while (!stack.empty() && !ended) {
        std::string folder = std::move(stack.back());
        stack.pop_back();
        auto listing = Listing::open(folder);
        if (!listing) continue;
        while (auto item = listing->next()) {
            // Tested before the entry is looked at, so a limit of 0 ends at the first entry with
            // no hits.
            if (++visited > kSearchVisitLimit || hits.size() >= limit) {
                ended = true;
                break;
            }
            std::string path = join(folder, item->name);
            if (lower(lossy_utf8(item->name)).find(needle) != std::string::npos) {
                // A match whose entry cannot be built is left out of the hits, yet it can still be
                // walked as a folder below.
                if (auto e = fm_entry_in(*listing, item->name, path)) hits.push_back(std::move(*e));
            }
            // The listing's own answer is used when it has one; the metadata lookup is paid only
            // when the type is unknown.
            bool is_folder = item->folder ? *item->folder : [&] {
                auto m = own_meta_at(listing->fd(), item->name);
                return m && m->dir;
            }();
            // The path is moved away here, so this must stay after the hit that uses it.
            if (is_folder) stack.push_back(std::move(path));
        }
    }
    // Not the same as "not ended": with a limit of 2 and exactly two matches, the last one found
    // last, the loops run out by themselves, yet complete is false because the limit was reached.
    bool complete = visited <= kSearchVisitLimit && hits.size() < limit;
    return {{"complete", complete}, {"entries", std::move(hits)}};
}

void fm_search_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, tavro::os_key("root"),
                        weft::key<std::string>("query"), weft::opt<std::uint64_t>("limit"),
                        [](const weft::App& app, const std::string& root, const std::string& query,
                           std::optional<std::uint64_t> limit) -> weft::Result<weft::Json> {
                            if (auto g = require_file_manager_app(app); !g) return weft::fail(g.error());
                            return fm_search(root, query, limit.value_or(kSearchDefaultLimit));
                        });
}

}  // namespace tavro::file_manager
