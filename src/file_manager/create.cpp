// fm_new_file and fm_mkdir: a new entry under the first free name.
#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/entry.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/lane.hpp"
#include "file_manager/text.hpp"

namespace tavro::file_manager {

weft::Result<weft::Json> fm_new_file(const std::string& path) {
    auto target = fm_unique_path(path);
    if (!target) return weft::fail(std::move(target).error());
    if (auto made = create_empty_file(*target); !made) return weft::fail(made.error());
    return weft::Json{{"path", lossy_utf8(*target)}};
}

weft::Result<weft::Json> fm_mkdir(const std::string& path) {
    auto target = fm_unique_path(path);
    if (!target) return weft::fail(std::move(target).error());
    if (auto made = create_folders(*target); !made) return weft::fail(made.error());
    return weft::Json{{"path", lossy_utf8(*target)}};
}

void fm_new_file_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, tavro::os_key("path"),
                        [](const weft::App& app, const std::string& path) -> weft::Result<weft::Json> {
                            if (auto g = require_file_manager_app(app); !g) return weft::fail(g.error());
                            return fm_new_file(path);
                        });
}

void fm_mkdir_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, tavro::os_key("path"),
                        [](const weft::App& app, const std::string& path) -> weft::Result<weft::Json> {
                            if (auto g = require_file_manager_app(app); !g) return weft::fail(g.error());
                            return fm_mkdir(path);
                        });
}

}  // namespace tavro::file_manager
