// The terminal's gate: its commands answer only in the terminal panel's build.
#pragma once

#include <string_view>

#include <weft/app.hpp>
#include <weft/result.hpp>

namespace tavro::terminal {

inline constexpr std::string_view kTerminalRefusal = "terminal commands are only available in the Terminal app";

weft::Status require_terminal_app(const weft::App& app);

}  // namespace tavro::terminal
