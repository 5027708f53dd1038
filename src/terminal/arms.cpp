// Each arm reads its arguments in order, runs the gate, then the body.
#include "terminal/arms.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "terminal/gate.hpp"
#include "terminal/session.hpp"
#include "terminal/shells.hpp"

namespace tavro::terminal {

namespace {
constexpr std::string_view kLane = "terminal";
}

void pty_shells_arm(weft::Request&& req) {
    weft::serve(req, [&]() -> weft::Result<weft::Json> {
        if (auto g = require_terminal_app(req.app); !g) return weft::fail(std::move(g).error());
        return pty_shells();
    });
}

// Opening a terminal and starting a program (a fork of this large process) is slow: off the event
// loop, on the group's lane.
void pty_spawn_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, weft::state<TerminalState>(), tavro::os_opt("shell"),
                        tavro::os_opt("cwd"), weft::opt<std::uint16_t>("cols"), weft::opt<std::uint16_t>("rows"),
                [](const weft::App& app, const std::shared_ptr<TerminalState>& state,
                   const std::optional<std::string>& shell, const std::optional<std::string>& cwd,
                   std::optional<std::uint16_t> cols, std::optional<std::uint16_t> rows) -> weft::Result<weft::Json> {
                    if (auto g = require_terminal_app(app); !g) return weft::fail(std::move(g).error());
                    return pty_spawn_session(emit_sink(app), *state, shell, cwd, cols, rows);
                });
}

// Answers once the bytes are written; the event loop never waits for a shell that does not read.
void pty_write_arm(weft::Request&& req) {
    weft::serve(req, weft::state<TerminalState>(), weft::key<std::uint32_t>("id"), weft::key<std::string>("data"),
                weft::resolver,
                [&](const std::shared_ptr<TerminalState>& state, std::uint32_t id, std::string data,
                    const weft::Resolver& resolver) -> weft::Deferred {
                    if (auto g = require_terminal_app(req.app); !g) {
                        resolver.reject(g.error());
                        return {};
                    }
                    pty_write(*state, id, std::move(data), [resolver](weft::Status s) { weft::answer_with(resolver, s); });
                    return {};
                });
}

void pty_resize_arm(weft::Request&& req) {
    weft::serve(req, weft::state<TerminalState>(), weft::key<std::uint32_t>("id"), weft::key<std::uint16_t>("cols"),
                weft::key<std::uint16_t>("rows"),
                [&](const std::shared_ptr<TerminalState>& state, std::uint32_t id, std::uint16_t cols, std::uint16_t rows) {
                    if (auto g = require_terminal_app(req.app); !g) return g;
                    return pty_resize_session(*state, id, cols, rows);
                });
}

// Ending a session waits up to a short grace for its processes: on the lane too.
void pty_kill_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, weft::state<TerminalState>(),
                        weft::key<std::uint32_t>("id"),
                        [](const weft::App& app, const std::shared_ptr<TerminalState>& state, std::uint32_t id) {
                            if (auto g = require_terminal_app(app); !g) return g;
                            return pty_kill(*state, id);
                        });
}

}  // namespace tavro::terminal
