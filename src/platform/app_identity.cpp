#include "platform/app_identity.hpp"

#include <gdk/gdk.h>
#include <glib.h>

namespace tavro::platform {

void set_app_identity(const std::string& identifier) {
    g_set_prgname(identifier.c_str());
    gdk_set_program_class(identifier.c_str());
}

}  // namespace tavro::platform
