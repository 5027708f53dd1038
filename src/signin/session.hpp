// The sign-in of this process: whether shared sign-in is on, what it shares with the platform's
// other shells, and the sign-out stamp it has last acknowledged. Made in setup and registered; the
// commands, the watcher and the focus check read it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <shared_signin/signin.hpp>
#include <weft/app.hpp>

namespace tavro::signin {

class SigninSession {
public:
    SigninSession(shared_signin::SigninConfig config, bool on) : config_(std::move(config)), on_(on) {}

    // Off only when TAVRO_SHARED_SIGNIN, trimmed, was "0" when the session was made.
    bool on() const { return on_; }
    const shared_signin::SigninConfig& config() const { return config_; }

    // The sign-out stamp this process has last acknowledged (0 until the hand-off sets it); only
    // ever replaced by an atomic exchange.
    std::atomic<std::int64_t>& last_seen() { return last_seen_; }

private:
    shared_signin::SigninConfig config_;
    bool on_;
    std::atomic<std::int64_t> last_seen_{0};
};

// A session from the build's product data and the environment.
std::shared_ptr<SigninSession> make_signin_session();

// The registered session; an application that never ran setup (a test) gets one registered now.
std::shared_ptr<SigninSession> signin_session(weft::App& app);

}  // namespace tavro::signin
