// Process start-up: app_main and what setup shares with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/panel.hpp"

namespace tavro {

// The body of the process; does not return while the application runs.
int app_main(int argc, char** argv);

// The product's display name in the user's interface language (Persian name for "fa").
std::string app_display_title();

// The first argument when it is an https address on the panel host, else the panel start address.
std::string choose_start_url(const Panel& panel, const std::vector<std::string>& args);

}  // namespace tavro
