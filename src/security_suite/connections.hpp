// The machine's established network connections: a seam to the system's own tables.
#pragma once

#include <string>
#include <vector>

namespace tavro::security_suite {

struct Connection {
    std::string local;   // address and port as netstat writes them: a.b.c.d:port, [v6]:port
    std::string remote;
    std::string pid;     // the owning process, "" when it cannot be found
};

// Established TCP connections, in the system's table order.
std::vector<Connection> established_connections();

}  // namespace tavro::security_suite
