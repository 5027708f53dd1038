// The own-page check: only the window "main" showing an https page on the panel host passes.
#pragma once

#include <weft/window.hpp>

namespace tavro {

bool is_own_main_page(weft::WebviewWindow& window);

}  // namespace tavro
