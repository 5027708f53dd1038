// The application windows of a Linux session: the window manager's clients on the X display.
#include "platform/top_level_windows.hpp"
#include "system_monitor/queries.hpp"

namespace tavro::system_monitor {

weft::Json sysmon_app_windows() {
    weft::Json pids = weft::Json::array();
    for (std::uint32_t pid : platform::top_level_window_pids()) pids.push_back(pid);
    return {{"pids", std::move(pids)}};
}

}  // namespace tavro::system_monitor
