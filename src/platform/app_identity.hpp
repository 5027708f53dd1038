// How the desktop names this program's windows and groups them.
#pragma once

#include <string>

namespace tavro::platform {

// Sets the program name and the window class to `identifier`. No unique-application
// registration: every started instance runs on its own.
void set_app_identity(const std::string& identifier);

}  // namespace tavro::platform
