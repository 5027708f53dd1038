// Running a command line on Linux: /bin/sh -c in a session of its own, detached from the shell
// (no terminal, input and output on /dev/null), not waited for but reaped in the background.
#include "platform/process.hpp"
#include "system_monitor/queries.hpp"

namespace tavro::system_monitor {

weft::Status start_command(const std::string& command) {
    platform::ProcessOptions options;
    options.discard_output = true;
    options.empty_stdin = true;
    options.new_session = true;
    return platform::spawn_detached({"/bin/sh", "-c", command}, options);
}

}  // namespace tavro::system_monitor
