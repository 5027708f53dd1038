// The hand-off from the splash window to the main window once its page is ready.
#pragma once

#include <atomic>

#include <weft/app.hpp>
#include <weft/invoke.hpp>

namespace tavro {

// Set by the first accepted tavro_app_ready; never reset.
extern std::atomic<bool> page_ready_flag;

// One pass, on a thread of its own: waits at least 1.5 s, then until the page is ready or
// 30 whole seconds have passed; shows and focuses "main" and closes "splash".
void splash_closer(weft::WebviewWindow main, weft::App app);

// tavro_gate_open and tavro_gate_show: the application's own page shows its window.
void gate_show_window(weft::Request&& request);

// tavro_app_ready: the application's own page reports its first screen.
void tavro_app_ready(weft::Request&& request);

}  // namespace tavro
