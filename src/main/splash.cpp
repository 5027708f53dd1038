#include "main/splash.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "main/own_page.hpp"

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
    auto window = weft::arg_caller_window(request);
    if (!window) return request.resolver.reject(window.error());
    if (!is_own_main_page(*window)) return request.resolver.reject("gate: not the application's own page");
    auto shown = window->show();
    if (!shown) return request.resolver.reject(shown.error());
    request.resolver.resolve(nullptr);
}

void tavro_app_ready(weft::Request&& request) {
    auto window = weft::arg_caller_window(request);
    if (!window) return request.resolver.reject(window.error());
    if (!is_own_main_page(*window)) return request.resolver.reject("ready: not the application's own page");
    page_ready_flag.store(true);
    request.resolver.resolve(nullptr);
}

}  // namespace tavro
