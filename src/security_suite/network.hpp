// Connections and firewall rules through the system's own tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "security_suite/connections.hpp"
#include "security_suite/suite.hpp"

namespace tavro::security_suite {

// One netstat -ano row: {"local": 2nd field, "pid": 5th, "remote": 3rd}, "" for a missing field.
weft::Json parse_netstat_connection(std::string_view line);
// The rows of netstat -ano output that are established, as connection objects (the Windows tool).
weft::Json netstat_connections(std::string_view output);
// One netsh line: {"name": the line without surrounding white space}.
weft::Json parse_netsh_rule_name(std::string_view line);

// The Windows form of the firewall commands: netsh's argument lists and the rule lines of its
// listing. The Linux build does the same work through firewall.hpp.
std::vector<std::string> netsh_show_rules_argv();
weft::Json netsh_rules(std::string_view output);
std::vector<std::string> netsh_add_rule_argv(const std::string& name, const std::string& word,
                                             std::optional<std::uint16_t> port);

weft::Json connection_json(const Connection& c);

// Bodies.
weft::Json net_inspect();
weft::Json fw_rules();
// Adds an inbound rule; limited to TCP on `port` when one is given.
weft::Result<weft::Json> add_firewall_rule(const std::string& name, const std::string& action,
                                           std::optional<std::uint16_t> port);

}  // namespace tavro::security_suite
