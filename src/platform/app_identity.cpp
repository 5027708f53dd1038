#include "platform/app_identity.hpp"

#include <gdk/gdk.h>
#include <glib.h>

namespace tavro::platform {

void set_program_name(const std::string& identifier) { g_set_prgname(identifier.c_str()); }

void set_window_class(const std::string& identifier) { gdk_set_program_class(identifier.c_str()); }

}  // namespace tavro::platform
