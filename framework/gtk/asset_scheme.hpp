// The asset scheme that serves the context's embedded files.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace weft {
class AppImpl;
namespace gtk {
inline constexpr const char* asset_scheme = "weft";
inline constexpr const char* asset_origin = "weft://localhost";
void register_asset_scheme(AppImpl& app, WebKitWebContext* context);
}  // namespace gtk
}  // namespace weft
