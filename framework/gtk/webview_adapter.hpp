// The platform webview of a window as the Webview interface sees it.
#pragma once

#include <memory>

#include "window_impl.hpp"

namespace weft::gtk {
std::unique_ptr<Webview> make_webview_adapter(WindowImpl& w);
}
