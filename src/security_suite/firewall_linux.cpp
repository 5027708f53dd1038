// The firewall through nftables. The rule goes to nft in its JSON form, one argument, so no name
// can change what the command does (nft's text syntax has no escape for a quote in a comment).
#include <cerrno>

#include <weft/json_text.hpp>

#include "platform/process.hpp"
#include "security_suite/firewall.hpp"

namespace tavro::security_suite {

namespace nft {

namespace {

std::string rule_name(const weft::Json& rule) {
    if (auto c = rule.find("comment"); c != rule.end() && c->is_string() && !c->get_ref<const std::string&>().empty())
        return c->get<std::string>();
    auto text = [&](const char* key) {
        auto it = rule.find(key);
        if (it == rule.end()) return std::string();
        return it->is_string() ? it->get<std::string>() : it->dump();
    };
    return text("family") + " " + text("table") + " " + text("chain") + " handle " + text("handle");
}

}  // namespace

std::vector<std::string> rule_names(std::string_view json_output) {
    std::vector<std::string> out;
    auto parsed = weft::parse_outside_json(json_output);
    if (!parsed || !parsed->is_object()) return out;
    auto items = parsed->find("nftables");
    if (items == parsed->end() || !items->is_array()) return out;
    for (const auto& item : *items) {
        if (!item.is_object()) continue;
        auto rule = item.find("rule");
        if (rule != item.end() && rule->is_object()) out.push_back(rule_name(*rule));
    }
    return out;
}

std::string add_rule_command(const std::string& name, bool allow, std::optional<std::uint16_t> port) {
    const std::string family(kFamily), table_name(kTable), chain_name(kChain);
    weft::Json expr = weft::Json::array();
    if (port)
        expr.push_back({{"match",
                         {{"op", "=="},
                          {"left", {{"payload", {{"protocol", "tcp"}, {"field", "dport"}}}}},
                          {"right", *port}}}});
    expr.push_back({{allow ? "accept" : "drop", nullptr}});
    weft::Json table = {{"family", family}, {"name", table_name}};
    weft::Json chain = {{"family", family}, {"table", table_name}, {"name", chain_name}, {"type", "filter"},
                        {"hook", "input"}, {"prio", 0}, {"policy", "accept"}};
    weft::Json rule = {{"family", family}, {"table", table_name}, {"chain", chain_name}, {"comment", name},
                       {"expr", std::move(expr)}};
    weft::Json batch = weft::Json::array();
    batch.push_back({{"add", {{"table", std::move(table)}}}});
    batch.push_back({{"add", {{"chain", std::move(chain)}}}});
    batch.push_back({{"add", {{"rule", std::move(rule)}}}});
    weft::Json command = weft::Json::object();
    command["nftables"] = std::move(batch);
    return command.dump(-1, ' ', false, weft::Json::error_handler_t::replace);
}
}  // namespace nft

std::vector<std::string> firewall_rule_names() {
    platform::ProcessOptions options;
    options.empty_stdin = true;
    auto run = platform::run_capture({"nft", "-j", "list", "ruleset"}, options);
    if (!run || run->exit_code != 0) return {};
    return nft::rule_names(run->out);
}

weft::Status add_inbound_rule(const std::string& name, bool allow, std::optional<std::uint16_t> port) {
    platform::ProcessOptions options;
    options.empty_stdin = true;
    options.stderr_with_output = true;
    auto run = platform::run_capture({"nft", "-j", nft::add_rule_command(name, allow, port)}, options);
    if (!run) return weft::fail(std::move(run).error());
    if (run->exit_code == 0) return {};
    // Without the right to change the rule set nft says the kernel's word for it.
    if (run->out.find("Operation not permitted") != std::string::npos) return weft::fail(platform::os_error_text(EPERM));
    return weft::fail("firewall rule not added (nft exit " + std::to_string(run->exit_code) + ")");
}

}  // namespace tavro::security_suite
