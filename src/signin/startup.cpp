// The sign-in's parts of start-up: the switch, the hand-off and the command-line modes.
#include <cstdio>
#include <cstdlib>

#include <tavro/product.hpp>

#include "signin/config.hpp"
#include "signin/signin.hpp"

namespace tavro::signin {

shared_signin::SigninConfig signin_config() {
    return {std::string(product::signin_service), std::string(product::signin_base)};
}

bool shared_signin_start_mode() { return shared_signin::shared_signin_start_mode(); }

std::atomic<std::int64_t>& signin_last_seen() {
    static std::atomic<std::int64_t> value{0};
    return value;
}

std::string start_handoff(const std::string& start_url) {
    return shared_signin::start_handoff(signin_config(), start_url, signin_last_seen());
}

void signin_command_line(const std::vector<std::string>& args) {
    auto code = shared_signin::run_command_line_mode(signin_config(), args);
    if (!code) return;
    // At once: no application exists yet, and nothing of it is to be cleaned up.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(*code);
}

}  // namespace tavro::signin
