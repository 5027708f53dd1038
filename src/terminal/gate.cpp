#include "terminal/gate.hpp"

#include "base/panel.hpp"

namespace tavro::terminal {

weft::Status require_terminal_app(const weft::App& app) { return gate(app, "/app/terminal", kTerminalRefusal); }

}  // namespace tavro::terminal
