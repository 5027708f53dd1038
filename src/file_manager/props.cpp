// fm_props: one entry, and for a folder what it holds (links counted as files, never entered).
#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/entry.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/lane.hpp"
#include "file_manager/path_parts.hpp"

namespace tavro::file_manager {

// An entry that fm_entry cannot deliver answers "not found", whatever the cause. Only what
// resolves to a folder gets the "contains" totals.
weft::Result<weft::Json> fm_props(const std::string& path) {
    auto entry = fm_entry(path);
    if (!entry) return weft::fail("not found");
    auto resolved = resolved_meta(path);
    if (!resolved || !resolved->dir) return std::move(*entry);

    std::uint64_t files = 0, dirs = 0, bytes = 0, visited = 0;
    // Folders still to be walked wait on this stack instead of in recursive calls, so a deep tree
    // cannot exhaust the call stack.
    std::vector<std::string> stack{path};
    bool ended = false;
    while (!stack.empty() && !ended) {
        std::string folder = std::move(stack.back());
        stack.pop_back();
        auto listing = Listing::open(folder);
        // A folder that cannot be opened adds nothing from inside it, but it was already counted
        // in dirs when it was pushed.
        if (!listing) continue;
        while (auto item = listing->next()) {
            // Counted before the test: with a limit of 3, three entries are handled and the fourth
            // ends both loops. The totals then cover just what was seen.
            if (++visited > kPropsVisitLimit) {
                ended = true;
                break;
            }
            auto m = own_meta_at(listing->fd(), item->name);
            // Such an entry uses up a visit but is counted neither as a file nor as a folder.
            if (!m) continue;
            if (m->dir) {
                stack.push_back(join(folder, item->name));
                ++dirs;
            } else {
                ++files;
                bytes += m->size;
            }
        }
    }
    (*entry)["contains"] = {{"bytes", bytes}, {"dirs", dirs}, {"files", files}};
    return std::move(*entry);
}

void fm_props_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, tavro::os_key("path"),
                        [](const weft::App& app, const std::string& path) -> weft::Result<weft::Json> {
                            if (auto g = require_file_manager_app(app); !g) return weft::fail(g.error());
                            return fm_props(path);
                        });
}

}  // namespace tavro::file_manager
