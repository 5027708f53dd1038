#include "main/splash.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "base/arm.hpp"

namespace tavro {

std::atomic<bool> page_ready_flag{false};

void splash_closer(weft::WebviewWindow main, weft::App app) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    while (!page_ready_flag.load() &&
           std::chrono::duration_cast<std::chrono::seconds>(clock::now() - start).count() < 30) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
    const char* reason = page_ready_flag.load() ? "page ready" : "timeout";
    const std::string line = "splash: closed after " + std::to_string(ms) + " ms (" + reason + ")\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    (void)main.show();
    (void)main.set_focus();
    if (auto splash = app.get_window("splash")) (void)splash->close();
}

void gate_show_window(weft::Request&& request) {
    weft::serve(request, weft::caller, [&](weft::WebviewWindow window) -> weft::Status {
        if (!is_own_main_page(request.app, window)) return weft::fail("gate: not the application's own page");
        return window.show();
    });
}

void tavro_app_ready(weft::Request&& request) {
    weft::serve(request, weft::caller, [&](weft::WebviewWindow window) -> weft::Status {
        if (!is_own_main_page(request.app, window)) return weft::fail("ready: not the application's own page");
        page_ready_flag.store(true);
        return {};
    });
}

}  // namespace tavro
