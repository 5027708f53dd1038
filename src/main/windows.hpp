// Panel windows: opening one on a panel-host address, and changing the calling window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <weft/invoke.hpp>

namespace tavro {

struct OpenWindowArgs {
    std::string url;
    std::optional<double> width, height;
    std::optional<std::string> label, title;
};

// ASCII letters, digits, '-' and '_' of `label`, at most 48 of them; "tavro-game" when none remain.
std::string clean_window_label(const std::optional<std::string>& label);

// The larger of `value` and `lower`, then the smaller of that and `upper`.
double limit_size(double value, double lower, double upper);

// "window.__TV_PANEL_URL=" + the quoted panel start address + ";\n" + the shared init script.
std::string panel_window_script(std::string_view panel_href);

// Run off the main thread (spawned arms): every window operation is posted to the event loop.
weft::Result<weft::Json> tavro_open_window(weft::App& app, const OpenWindowArgs& args);
weft::Result<weft::Json> tavro_window_ctl(weft::WebviewWindow& window, std::string_view op,
                                          std::optional<double> width, std::optional<double> height);

void tavro_open_window_arm(weft::Request&& request);
void tavro_window_ctl_arm(weft::Request&& request);

}  // namespace tavro
