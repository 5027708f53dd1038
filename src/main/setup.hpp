// The setup hook: states, sign-in hand-off, installer language, the splash and main windows.
#pragma once

#include <string>

#include <weft/app.hpp>

namespace tavro {

// What start-up hands to setup; made once, never changed.
struct SetupCaptures {
    std::string title;
    std::string start_url;
};

weft::Status app_setup(weft::App& app, const SetupCaptures& captures);

}  // namespace tavro
