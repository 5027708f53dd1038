// The sign-in's parts of start-up: the session, the hand-off and the command-line modes.
#include <cstdio>
#include <cstdlib>

#include <tavro/product.hpp>

#include "signin/signin.hpp"

namespace tavro::signin {

namespace {

shared_signin::SigninConfig build_config() {
    return {std::string(product::signin_service), std::string(product::signin_base)};
}

}  // namespace

std::shared_ptr<SigninSession> make_signin_session() {
    return std::make_shared<SigninSession>(build_config(), shared_signin::shared_signin_start_mode());
}

std::shared_ptr<SigninSession> signin_session(weft::App& app) {
    if (auto session = app.try_state<SigninSession>()) return session;
    app.manage(make_signin_session());  // the first one registered stays
    return app.try_state<SigninSession>();
}

shared_signin::HandoffOutcome start_handoff(SigninSession& session, const std::string& start_url) {
    return shared_signin::start_handoff(session.config(), start_url, session.last_seen());
}

void signin_command_line(const std::vector<std::string>& args) {
    auto code = shared_signin::run_command_line_mode(build_config(), args);
    if (!code) return;
    // At once: no application exists yet, and nothing of it is to be cleaned up.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(*code);
}

}  // namespace tavro::signin
