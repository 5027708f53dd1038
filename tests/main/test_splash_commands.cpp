// The ready and gate arms without a calling window (their window cases run in the e2e tests).
#include <gtest/gtest.h>

#include <string>

#include <weft/invoke.hpp>

#include "main/splash.hpp"

namespace {

std::string call(void (*arm)(weft::Request&&), const char* name) {
    std::string answer;
    weft::Request req;
    req.name = name;
    req.payload = weft::Json::object();
    req.resolver = weft::Resolver([&](bool ok, std::string json) { answer = (ok ? "ok:" : "err:") + json; });
    arm(std::move(req));
    return answer;
}

// The framework's own refusal for a request without a calling window.
std::string no_window_text(const char* name) {
    weft::Request req;
    req.name = name;
    return "err:" + weft::Json(weft::arg_caller_window(req).error()).dump();
}

TEST(SplashCommands, NoCallingWindowIsTheFrameworksArgumentError) {
    const bool before = tavro::page_ready_flag.load();
    EXPECT_EQ(call(tavro::tavro_app_ready, "tavro_app_ready"), no_window_text("tavro_app_ready"));
    EXPECT_EQ(call(tavro::gate_show_window, "tavro_gate_show"), no_window_text("tavro_gate_show"));
    EXPECT_EQ(tavro::page_ready_flag.load(), before);
}

}  // namespace
