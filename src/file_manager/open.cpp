// fm_open: the path goes to the system's file opener, which runs on by itself.
#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/lane.hpp"
#include "platform/opener.hpp"

namespace tavro::file_manager {

weft::Status fm_open(const std::string& path) { return platform::open_with_system(path); }

void fm_open_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, tavro::os_key("path"),
                        [](const weft::App& app, const std::string& path) -> weft::Status {
                            if (auto g = require_file_manager_app(app); !g) return g;
                            return fm_open(path);
                        });
}

}  // namespace tavro::file_manager
