// The own-page check: only the window "main" showing an https page of the panel's origin passes.
#pragma once

#include <weft/app.hpp>
#include <weft/window.hpp>

#include "base/panel.hpp"

namespace tavro {

bool is_own_main_page(const Panel& panel, weft::WebviewWindow& window);

// With the application's panel.
bool is_own_main_page(const weft::App& app, weft::WebviewWindow& window);

}  // namespace tavro
