// The command bridge: from a page's script message to the one answer of its call.
#pragma once

#include <memory>
#include <string_view>

#include "weft/invoke.hpp"

namespace weft {
class AppImpl;
class WindowImpl;

namespace gtk {

// The framework's own name for its script world and handler.
inline constexpr const char* bridge_world = "weft-bridge";
inline constexpr const char* bridge_handler = "weft";

// Serves a granted "plugin:NAME|CMD" call (plugins.cpp).
void serve_plugin(AppImpl& app, WindowImpl& caller, Request&& request);

// The committed document's bridge registered its key at `address`, the document's own address
// (webview_state.cpp): where it differs in origin from the committed address, it is taken.
void document_registered(WindowImpl& w, std::string_view address);

// Embedded page scripts (generated from framework/js).
std::string_view bridge_world_script();
std::string_view bridge_main_script();

}  // namespace gtk
}  // namespace weft
