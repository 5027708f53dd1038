// fm_trash: the whole list to the recycle bin in one request.
#include "file_manager/trash.hpp"

#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/lane.hpp"

namespace tavro::file_manager {

// Success means that every path was trashed, so the list's size is the count. After a failure the
// answer is the error alone, while the entries before the failed one stay in the trash.
weft::Result<weft::Json> fm_trash(const std::vector<std::string>& paths) {
    if (auto done = send_to_trash(paths); !done) return weft::fail(done.error());
    return weft::Json{{"done", paths.size()}};
}

void fm_trash_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, tavro::os_list("paths"),
                        [](const weft::App& app, const std::vector<std::string>& paths) -> weft::Result<weft::Json> {
                            // The gate comes first, so a refused app moves nothing.
                            if (auto g = require_file_manager_app(app); !g) return weft::fail(g.error());
                            return fm_trash(paths);
                        });
}

}  // namespace tavro::file_manager
