#include "security_suite/network.hpp"

#include <vector>

#include "security_suite/firewall.hpp"
#include "security_suite/arms.hpp"
#include "security_suite/text.hpp"

namespace tavro::security_suite {

weft::Json parse_netstat_connection(std::string_view line) {
    auto fields = split_ws(line);
    auto field = [&](std::size_t i) { return i < fields.size() ? std::string(fields[i]) : std::string(); };
    return {{"local", field(1)}, {"pid", field(4)}, {"remote", field(2)}};
}

weft::Json netstat_connections(std::string_view output) {
    weft::Json out = weft::Json::array();
    for (const auto& line : output_lines(output))
        if (line.find("ESTABLISHED") != std::string::npos) out.push_back(parse_netstat_connection(line));
    return out;
}

weft::Json parse_netsh_rule_name(std::string_view line) { return {{"name", std::string(trim_ws(line))}}; }

weft::Json connection_json(const Connection& c) {
    return {{"local", c.local}, {"pid", c.pid}, {"remote", c.remote}};
}

weft::Json net_inspect() {
    weft::Json list = weft::Json::array();
    for (const auto& c : established_connections()) list.push_back(connection_json(c));
    return {{"connections", std::move(list)}, {"engine", "netstat"}};
}

std::vector<std::string> netsh_show_rules_argv() {
    return {"netsh", "advfirewall", "firewall", "show", "rule", "name=all"};
}

weft::Json netsh_rules(std::string_view output) {
    weft::Json rules = weft::Json::array();
    for (const auto& line : output_lines(output))
        if (line.find("Rule Name") != std::string::npos) rules.push_back(parse_netsh_rule_name(line));
    return rules;
}

std::vector<std::string> netsh_add_rule_argv(const std::string& name, const std::string& word,
                                             std::optional<std::uint16_t> port) {
    std::vector<std::string> argv = {"netsh", "advfirewall", "firewall", "add", "rule",
                                     "name=" + name, "dir=in", "action=" + word};
    // Without these an allow rule would open every inbound port, not the one the page asked for.
    if (port) {
        argv.emplace_back("protocol=TCP");
        argv.push_back("localport=" + std::to_string(*port));
    }
    return argv;
}

// "engine" keeps the value the panel page knows, whatever does the work underneath.
weft::Json fw_rules() {
    weft::Json rules = weft::Json::array();
    for (auto& name : firewall_rule_names()) rules.push_back({{"name", std::move(name)}});
    return {{"engine", "netsh"}, {"rules", std::move(rules)}};
}

weft::Result<weft::Json> add_firewall_rule(const std::string& name, const std::string& action,
                                           std::optional<std::uint16_t> port) {
    const bool allow = action == "allow";
    if (auto added = add_inbound_rule(name, allow, port); !added) return weft::fail(std::move(added).error());
    return weft::Json{{"action", allow ? "allow" : "block"}, {"engine", "netsh"}, {"set", name}};
}

void net_inspect_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, [](const weft::App& app, const StatePtr& s) {
        return gated_locked(app, *s, [](SecurityData&) { return net_inspect(); });
    });
}

void fw_rules_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, [](const weft::App& app, const StatePtr& s) {
        return gated_locked(app, *s, [](SecurityData&) { return fw_rules(); });
    });
}

void fw_set_rule_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, kState, os_key("name"),
                        weft::key<std::string>("action"), weft::opt<std::uint16_t>("port"),
                        [](const weft::App& app, const StatePtr& s, const std::string& name, const std::string& action,
                           std::optional<std::uint16_t> port) {
                            return gated_locked(app, *s,
                                                [&](SecurityData&) { return add_firewall_rule(name, action, port); });
                        });
}

}  // namespace tavro::security_suite
