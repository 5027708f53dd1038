// The machine's firewall: a seam to the system's own rule set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <weft/invoke.hpp>

namespace tavro::security_suite {

// The name of every rule of the rule set, in its order; empty when it cannot be read.
std::vector<std::string> firewall_rule_names();

// Adds an inbound rule named `name` that lets in (allow) or drops (block) the traffic; TCP to
// `port` only when one is given. The system's refusal text when it will not take the rule.
weft::Status add_inbound_rule(const std::string& name, bool allow, std::optional<std::uint16_t> port);

// The pieces of the Linux form, pure, for the tests.
namespace nft {

inline constexpr std::string_view kFamily = "inet";
inline constexpr std::string_view kTable = "tavro";
inline constexpr std::string_view kChain = "inbound";

// The rule names in `nft -j list ruleset` output: a rule's comment, else its family, table,
// chain and handle ("inet filter input handle 4"). Nothing for output that does not parse.
std::vector<std::string> rule_names(std::string_view json_output);

// The one transaction (nft's JSON form) that creates the shell's table and chain when missing
// and adds the rule to them.
std::string add_rule_command(const std::string& name, bool allow, std::optional<std::uint16_t> port);

}  // namespace nft

}  // namespace tavro::security_suite
