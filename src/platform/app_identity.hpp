// How the desktop names this program's windows and groups them. No unique-application
// registration: every started instance runs on its own.
#pragma once

#include <string>

namespace tavro::platform {

// The program name, before the toolkit starts.
void set_program_name(const std::string& identifier);

// The window class. The toolkit derives a capitalised class from the program name while it
// starts, so this is called once it runs and before the first window exists.
void set_window_class(const std::string& identifier);

}  // namespace tavro::platform
