// The permission check judges the document that committed, not the address of a load the
// framework started a moment later.
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>

#include "fixture.hpp"
#include "window_impl.hpp"

using namespace weft_test;

namespace {

bool echo_handler(weft::Request&& req) {
    if (req.name != "echo") return false;
    req.resolver.resolve(req.caller_url);
    return true;
}

struct Race {
    std::string foreign, panel;
    std::atomic<bool> done{false};
};

// When the foreign page's response is let through, the main thread waits until the page has
// committed in the web process, then starts a load of the panel host that never answers: WebKit
// hands the commit over while the panel address is already the webview's current one.
gboolean on_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* race = static_cast<Race*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE || race->done) return FALSE;
    auto* request = webkit_response_policy_decision_get_request(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    if (race->foreign != webkit_uri_request_get_uri(request)) return FALSE;
    race->done = true;
    webkit_policy_decision_use(decision);
    g_usleep(1500 * 1000);
    webkit_web_view_load_uri(view, race->panel.c_str());
    return TRUE;
}

}  // namespace

TEST(CommittedAddress, IsTheCommittingDocumentsNotALoadStartedAfterIt) {
    if (!have_test_server()) GTEST_SKIP() << "needs the test namespace and HTTPS server";
    Reports reports;
    Race race;
    race.foreign = "https://foreign.example.test/fw/calls.html";
    race.panel = std::string("https://") + panel_host + "/__hang";
    auto ctx = make_context({{"/start.html", "start"}}, reports, {"echo"});
    run_app(std::move(ctx), echo_handler, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("start.html");
        auto win = app.build_window(spec);
        ASSERT_TRUE(win.has_value());
        auto impl = win->impl();
        ASSERT_TRUE(weft::run_on_main([&] {
                        g_signal_connect(impl->webview, "decide-policy", G_CALLBACK(on_policy), &race);
                    }).has_value());
        ASSERT_TRUE(win->navigate(race.foreign).has_value());
        EXPECT_EQ(reports.first("calls_foreign.example.test"), "err:Command echo not allowed by ACL");
        EXPECT_TRUE(race.done.load());
        EXPECT_EQ(win->url().value_or(""), race.foreign);
        ASSERT_TRUE(weft::run_on_main([&] { g_signal_handlers_disconnect_by_data(impl->webview, &race); }).has_value());
    });
}
