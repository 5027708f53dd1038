// The setup hook: states, sign-in hand-off, installer language, the splash and main windows.
#pragma once

#include <memory>
#include <string>

#include <weft/app.hpp>

#include "base/panel.hpp"

namespace tavro {

// What start-up hands to setup; made once, never changed.
struct SetupCaptures {
    std::string title;
    std::string start_url;
    std::shared_ptr<const Panel> panel = build_panel();  // registered by setup
};

weft::Status app_setup(weft::App& app, const SetupCaptures& captures);

}  // namespace tavro
