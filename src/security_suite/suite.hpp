// What every command of the security suite shares: its gate, the lock taken after it, and the
// fixed quarantine folder.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "base/arm.hpp"
#include "security_suite/security_state.hpp"

namespace tavro::security_suite {

inline constexpr std::string_view kPanelPath = "/app/security-suite";
inline constexpr std::string_view kRefusal = "security suite commands are only available in the Security Suite app";

// Shared by every local user of the machine (see quarantine.cpp for what that asks of the copy).
inline constexpr std::string_view kQuarantineDir = "/media/user/space/tavro_data/moved-aside/security-quarantine";

// The gate: the panel's start address lies under the security suite's path.
weft::Status require_security_suite_app(const weft::App& app);

// The gate, then the state's lock ("busy" once a holder failed), then body(data) with the lock
// held. The body answers a JSON value or a Result of one.
template <class Body>
weft::Result<weft::Json> gated_locked(const weft::App& app, SecurityState& state, Body&& body) {
    if (auto g = require_security_suite_app(app); !g) return weft::fail(std::move(g).error());
    auto held = state.lock();
    if (!held) return weft::fail(std::move(held).error());
    return std::forward<Body>(body)(**held);
}

// Every command that takes the lock runs on the group's lane, off the event loop and in arrival
// order, so none waits for the lock on the event-loop thread while a long one holds it. The scan,
// which never locks, has a lane of its own: a long scan holds up no other command.
inline constexpr std::string_view kLane = "security_suite";
inline constexpr std::string_view kScanLane = "security_suite_scan";

// The field every command reads first.
inline constexpr auto kState = weft::state<SecurityState>();
using StatePtr = std::shared_ptr<SecurityState>;

}  // namespace tavro::security_suite
