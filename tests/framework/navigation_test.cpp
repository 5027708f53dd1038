// Navigation results with the web error status, HTML text in place of a failed page, and clearing
// browsing data.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "fixture.hpp"

using namespace weft_test;

namespace {

// Collects the navigation results of one window.
struct Completions {
    // Guards `seen`. The navigation callback writes it while the test body waits on it or reads
    // it, so code that uses `seen` directly, without `failure`, `success` or `count`, has to take
    // this lock itself.
    std::mutex mu;
    std::condition_variable cv;
    std::vector<weft::NavigationCompleted> seen;

    // The callback keeps `this` and a reference to the view, so this object must stay alive for as
    // long as the window can still report navigations. A failed assertion in here only leaves
    // `attach`; the calling test goes on.
    void attach(weft::WebviewWindow& w, bool replace_failures) {
        ASSERT_TRUE(w.with_webview([this, replace_failures](weft::Webview& view) {
                         // With the built-in page off, a failed load leaves room for the text put
                         // in below. The last test needs that page and therefore registers its own
                         // callback instead of calling `attach`.
                         view.set_builtin_error_page(false);
                         view.on_navigation_completed([this, replace_failures, &view](const weft::NavigationCompleted& c) {
                             {
                                 // The inner scope drops the lock before waiters are woken and
                                 // before `navigate_to_string`. That call starts a navigation
                                 // whose own result comes back to this callback, and `mu` cannot
                                 // be locked twice by one thread.
                                 std::lock_guard lock(mu);
                                 seen.push_back(c);
                             }
                             cv.notify_all();
                             // Status 14 means that another navigation displaced this one. Putting
                             // the replacement in then would in turn cut off the page that took
                             // over.
                             if (replace_failures && !c.success && c.web_error_status != 14)
                                 view.navigate_to_string("<p id=replaced>replaced</p>");
                         });
                     }).has_value());
    }
    // The first failure after `from` results, waited for.
    std::optional<weft::NavigationCompleted> failure(std::size_t from = 0) {
        std::unique_lock lock(mu);
        std::optional<weft::NavigationCompleted> out;
        // The predicate copies the result into `out` while the lock is held, and the comma
        // expression then yields true. After 20 seconds without a failure `out` is still empty,
        // which callers see as nullopt.
        cv.wait_for(lock, std::chrono::seconds(20), [&] {
            // `seen` only grows, so an index taken earlier stays valid even when `push_back` moves
            // the elements. Successes in between are passed over.
            for (std::size_t i = from; i < seen.size(); ++i)
                if (!seen[i].success) return out = seen[i], true;
            return false;
        });
        return out;
    }
    // Waits for a successful result after `from` (the page that follows has loaded).
    bool success(std::size_t from) {
        // Failures after `from` are skipped, not treated as the end of the wait, so a cancelled
        // load followed by a good one still gives true. False means that 20 seconds went by.
        std::unique_lock lock(mu);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] {
            for (std::size_t i = from; i < seen.size(); ++i)
                if (seen[i].success) return true;
            return false;
        });
    }
    // Take this number before calling `navigate` and pass it as `from`. Taken afterwards, it could
    // already include the result that is to be waited for.
    std::size_t count() {
        std::lock_guard lock(mu);
        return seen.size();
    }
};

weft::WindowSpec spec_for(const std::string& label, const std::string& url) {
    weft::WindowSpec spec;
    spec.label = label;
    spec.url = url;
    return spec;
}

}  // namespace

// Names under `.invalid` are reserved and never resolve, so this failure needs neither the test
// server nor a particular network.
TEST(Navigation, UnresolvableHostReportsThirteenAndCanBeReplacedByHtml) {
    Reports reports;
    auto ctx = make_context({{"/start.html", "start"}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        auto w = app.build_window(spec_for("main", weft::app_url("start.html")));
        ASSERT_TRUE(w.has_value());
        Completions done;
        done.attach(*w, true);
        ASSERT_TRUE(w->navigate("https://no-such-host.invalid/").has_value());
        // Searching from 0 is fine here: whether or not the start page's result was recorded, it
        // is a success and `failure` passes over it.
        auto failed = done.failure();
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->web_error_status, 13);
        // The replacement is no page of the application's, so it reports through the DOM.
        EXPECT_EQ(poll_bridge_world(*w, "return document.getElementById('replaced') ? location.href : '';"),
                  "about:blank");
        EXPECT_EQ(w->url().value_or(""), "about:blank");
    });
}

TEST(Navigation, StatusTableAgainstTheTestServer) {
    if (!have_test_server()) GTEST_SKIP() << "needs the test namespace and HTTPS server";
    Reports reports;
    auto ctx = make_context({{"/start.html", "start"}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        // Without an address the window has nothing of the test's to load yet, so the callback is
        // in place before the first navigation that counts.
        auto w = app.build_window(spec_for("main", ""));
        ASSERT_TRUE(w.has_value());
        Completions done;
        done.attach(*w, false);
        ASSERT_TRUE(w->navigate(weft::app_url("start.html")).has_value());
        // The start page has to be finished before the next count is taken, or its late success
        // would be counted among the results of the following step.
        ASSERT_TRUE(done.success(0));

        // A load cut short by another navigation is cancelled (14).
        std::size_t from = done.count();
        ASSERT_TRUE(w->navigate(std::string("https://") + panel_host + "/__hang").has_value());
        // Half a second lets the hanging request get under way, so that the next navigation has a
        // running load to interrupt.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(w->navigate(weft::app_url("start.html")).has_value());
        auto cancelled = done.failure(from);
        ASSERT_TRUE(cancelled.has_value());
        EXPECT_EQ(cancelled->web_error_status, 14);
        // Both results lie after the same `from`: the cancelled load and the start page that
        // displaced it. Waiting for the second keeps it out of the later steps, the last of which
        // looks at one exact index.
        ASSERT_TRUE(done.success(from));

        // A refused connection cannot connect (12).
        from = done.count();
        // Relies on nothing listening on this loopback port.
        ASSERT_TRUE(w->navigate("https://127.0.0.1:59999/").has_value());
        auto refused = done.failure(from);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->web_error_status, 12);

        // An HTTP error status is a completed navigation.
        from = done.count();
        ASSERT_TRUE(w->navigate(std::string("https://") + panel_host + "/fw/no-such-page.html").has_value());
        // Neither `failure` nor `success` fits, because the first result of either kind is wanted.
        // This polls for it, 200 times 50 ms or about 10 seconds at most.
        for (int i = 0; i < 200 && done.count() == from; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Taken only after the loop, since `count` locks the same mutex. From here on the size is
        // read from `seen` directly for that reason.
        std::lock_guard lock(done.mu);
        ASSERT_GT(done.seen.size(), from);
        EXPECT_TRUE(done.seen[from].success);
    });
}

// Three loads of one page, each adding one "cookie" report. The first has `?set` and the others do
// not, so the second report shows the cookie kept between loads, and the third shows it gone after
// the clearing.
TEST(Navigation, ClearingBrowsingDataRemovesACookie) {
    if (!have_test_server()) GTEST_SKIP() << "needs the test namespace and HTTPS server";
    Reports reports;
    auto ctx = make_context({}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        const std::string page = std::string("https://") + panel_host + "/fw/cookie.html";
        auto w = app.build_window(spec_for("main", page + "?set"));
        ASSERT_TRUE(w.has_value());
        EXPECT_EQ(reports.nth("cookie", 0), "weft_test=1");
        ASSERT_TRUE(w->navigate(page).has_value());
        EXPECT_EQ(reports.nth("cookie", 1), "weft_test=1");
        ASSERT_TRUE(w->clear_all_browsing_data().has_value());
        ASSERT_TRUE(w->navigate(page).has_value());
        EXPECT_EQ(reports.nth("cookie", 2), "");
    });
}

TEST(Navigation, WebKitsOwnErrorPageIsNoPageOfTheFailedOrigin) {
    if (!have_test_server()) GTEST_SKIP() << "needs the test namespace and HTTPS server";
    Reports reports;
    auto ctx = make_context({}, reports, {"echo"});
    // Would answer "answered" if a call got through, and the init script would then write
    // "ok:answered". The refusal expected below therefore shows that the command was not run for
    // the error page.
    auto echo = [](weft::Request&& req) {
        if (req.name != "echo") return false;
        req.resolver.resolve("answered");
        return true;
    };
    run_app(std::move(ctx), echo, [&](weft::App& app) {
        weft::WindowSpec spec = spec_for("main", "");
        // Init scripts run in error pages too (their document is "about:blank", while the webview
        // shows the failed address); this one tells what a call from there gets, in the DOM.
        spec.init_scripts = {"if (location.href === 'about:blank') weft.core.invoke('echo', {}).then("
                             "(v) => { document.documentElement.dataset.answer = 'ok:' + v; },"
                             " (e) => { document.documentElement.dataset.answer = 'err:' + e; });"};
        auto w = app.build_window(spec);
        ASSERT_TRUE(w.has_value());
        Completions done;
        // Registered by hand, not with `attach`, so that the built-in error page stays on. The
        // callback refers to `done`, which is declared before it and outlives the wait.
        ASSERT_TRUE(w->with_webview([&](weft::Webview& view) {
                         view.on_navigation_completed([&](const weft::NavigationCompleted& c) {
                             std::lock_guard lock(done.mu);
                             done.seen.push_back(c);
                             done.cv.notify_all();
                         });
                     }).has_value());
        // The panel host on a port where nothing listens: WebKit shows its error page at that address.
        ASSERT_TRUE(w->navigate(std::string("https://") + panel_host + ":8444/").has_value());
        auto failed = done.failure();
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->web_error_status, 12);
        // The script gives an empty string until the promise has settled and one of its two
        // branches has written the attribute.
        EXPECT_EQ(poll_bridge_world(*w, "return document.documentElement.dataset.answer || '';"),
                  "err:Command echo not allowed by ACL");
        // The window reports the address that failed, while the document shown calls itself
        // about:blank. The refusal above thus holds even though this address has the panel's host.
        EXPECT_EQ(w->url().value_or(""), std::string("https://") + panel_host + ":8444/");
        std::lock_guard lock(done.mu);
        EXPECT_EQ(done.seen.size(), 1u);  // the error page is no navigation of its own
    });
}
