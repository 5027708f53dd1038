// The bridge against a hostile or unlucky page: replaced DOM functions never see a call's key, a call
// native drops still settles, and work posted to the main thread never runs on the posting thread.
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "fixture.hpp"
#include "main_thread.hpp"
#include "window_impl.hpp"

using namespace weft_test;

namespace {

bool echo_handler(weft::Request&& req) {
    if (req.name != "echo") return false;
    auto v = weft::arg_json(req, "v");
    if (!v) return req.resolver.reject(v.error()), true;
    req.resolver.resolve(*v);
    return true;
}

// Serves `page` as /`file` to the echo handler and runs `body` once the main window shows it.
void run_echo_page(const std::string& file, const std::string& page, Reports& reports,
                   const std::function<void(weft::WebviewWindow&)>& body) {
    auto ctx = make_context({{"/" + file, page}}, reports, {"echo"});
    run_app(std::move(ctx), echo_handler, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url(file);
        auto win = app.build_window(spec);
        ASSERT_TRUE(win.has_value());
        body(*win);
    });
}

}  // namespace

TEST(BridgeHardening, ReplacedEventFunctionsNeverSeeTheKey) {
    Reports reports;
    // Every text the page's own replacements are handed; a call's text starts with the key.
    const std::string page = report_script() + R"(<script>
const seen = [];
const note = (v) => { if (v !== undefined && v !== null) seen.push(String(v)); };
const origInit = CustomEvent.prototype.initCustomEvent;
CustomEvent.prototype.initCustomEvent = function (t, b, c, d) { note(d); return origInit.call(this, t, b, c, d); };
const origDispatch = EventTarget.prototype.dispatchEvent;
EventTarget.prototype.dispatchEvent = function (e) { note(e && e.detail); return origDispatch.call(this, e); };
const Orig = CustomEvent;
window.CustomEvent = function (t, o) { note(o && o.detail); return new Orig(t, o); };
Object.defineProperty(Object.prototype, 'bubbles', { get() { note(this.detail); return false; }, configurable: true });
Promise.all([weft.core.invoke('echo', { v: 1 }), weft.core.invoke('echo', { v: 2 })]).then(
  (v) => report('tamper', { v, keyed: seen.filter((s) => /^[0-9a-f]{32}\n/.test(s)).length }),
  (e) => report('tamper', 'err:' + e));
</script>)";
    run_echo_page("tamper.html", page, reports, [&](weft::WebviewWindow&) {
        EXPECT_EQ(reports.first("tamper"), R"({"v":[1,2],"keyed":0})");
    });
}

TEST(BridgeHardening, PrototypeHooksSeeNoPortCallOrAnswer) {
    Reports reports;
    // Setters and getters on every small index of arrays and objects, and a `then` getter (every
    // promise resolution reads it): none of them may run while a port event is dispatched, nor be
    // handed the port, a call's text or a list of answers. A request for the port's offer made by
    // page code gets nothing, and answers dispatched on nothing but the port cannot settle a call.
    const std::string page = report_script() + R"(<script>
let seen = '';
const note = (what, v) => {
  const ev = window.event;
  if (ev && ev.target && ev.target.localName === 'weft-port') seen += what + ':during-dispatch ';
  if (v && v.localName === 'weft-port') seen += what + ':port ';
  if (typeof v === 'string' && /^\d+\n/.test(v)) seen += what + ':call ';
  const a = Array.isArray(v) && v[0];
  if (Array.isArray(a) && a.length === 3 && typeof a[0] === 'number' && (a[1] === 0 || a[1] === 1)) seen += what + ':answers ';
};
for (let i = 0; i < 8; i++) {
  for (const proto of [Array.prototype, Object.prototype]) {
    Object.defineProperty(proto, i, { configurable: true,
      get() { note('get' + i, undefined); return undefined; },
      set(v) { note('set' + i, v); Object.defineProperty(this, i, { value: v, writable: true, enumerable: true, configurable: true }); } });
  }
}
Object.defineProperty(Object.prototype, 'then', { configurable: true, get() { note('then', this); return undefined; } });
window.addEventListener('weft-port', (e) => note('offer', e.target), true);
document.dispatchEvent(new CustomEvent('weft-ready'));
const got = [];
weft.event.listen('ping', (e) => got.push('event:' + JSON.stringify(e.payload))).then(() => Promise.all([
  weft.core.invoke('echo', { v: [1, { a: 2 }] }),
  weft.core.invoke('plugin:app|name'),
  weft.event.emit('ping', [3]),
])).then((v) => setTimeout(() => report('hooks', JSON.stringify({ v, got, seen })), 100),
         (e) => report('hooks', 'err:' + e));
</script>)";
    run_echo_page("hooks.html", page, reports, [&](weft::WebviewWindow&) {
        auto got = weft::Json::parse(reports.first("hooks"), nullptr, false);
        ASSERT_TRUE(got.is_object()) << reports.first("hooks");
        EXPECT_EQ(got["v"][0], weft::Json::parse(R"([1,{"a":2}])"));
        EXPECT_TRUE(got["v"][1].is_string());
        EXPECT_EQ(got["got"], weft::Json::parse(R"(["event:[3]"])"));
        EXPECT_EQ(got["seen"], "");
    });
}

TEST(BridgeHardening, CallNativeDropsIsRejectedNotLeftWaiting) {
    Reports reports;
    const std::string page = report_script() + R"(<script>
window.callNow = () => weft.core.invoke('echo', { v: 'late' }).then(
  (v) => report('late', 'ok:' + v), (e) => report('late', 'err:' + e));
weft.core.invoke('echo', { v: 'first' }).then((v) => report('first', v));
</script>)";
    run_echo_page("drop.html", page, reports, [&](weft::WebviewWindow& win) {
        ASSERT_EQ(reports.first("first"), "first");
        // Native no longer knows the document's key (as when a registration is lost): it drops the call.
        auto impl = win.impl();
        ASSERT_TRUE(weft::run_on_main([&] {
                        impl->page.key.assign(32, 'f');
                        webkit_web_view_evaluate_javascript(impl->webview, "callNow()", -1, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr);
                    }).has_value());
        EXPECT_EQ(reports.first("late"), "err:the page bridge is not connected");
    });
}

TEST(BridgeHardening, PostedWorkRunsOnTheMainThreadOnly) {
    // No loop runs here, so any thread could take the default context: the work must still wait for it.
    weft::gtk::claim_main_thread();
    weft::gtk::set_loop_running(true);
    std::atomic<bool> ran{false};
    std::thread::id ran_on;
    std::thread poster([&] {
        weft::gtk::post_to_main([&] {
            ran_on = std::this_thread::get_id();
            ran = true;
        });
    });
    poster.join();
    EXPECT_FALSE(ran.load());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ran && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
    weft::gtk::set_loop_running(false);
    ASSERT_TRUE(ran.load());
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(BridgeHardening, ListenerClosingItsWindowOnResizeLeavesTheRestRunning) {
    Reports reports;
    auto ctx = make_context({{"/blank.html", "<p>blank</p>"}}, reports, {});
    run_app(std::move(ctx), echo_handler, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "other";
        spec.url = weft::app_url("blank.html");
        ASSERT_TRUE(app.build_window(spec).has_value());
        spec.label = "main";
        std::atomic<bool> armed{false}, destroyed{false};
        {
            // No handle stays here: the listener's close drops the window's last owner.
            auto main = app.build_window(spec);
            ASSERT_TRUE(main.has_value());
            main->on_window_event([&armed, &destroyed, app](const weft::WindowEvent& e) mutable {
                if (e.kind == weft::WindowEvent::Kind::Destroyed) destroyed = true;
                if (e.kind == weft::WindowEvent::Kind::Resized && armed.exchange(false))
                    (void)app.get_window("main")->close();
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the first configure events have come
        armed = true;
        if (auto main = app.get_window("main")) (void)main->set_size({520, 410});
        for (int i = 0; i < 250 && !destroyed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(destroyed.load());
        EXPECT_FALSE(app.get_window("main").has_value());
        EXPECT_EQ(app.get_window("other")->title().value_or("<failed>"), "");
    });
}

TEST(BridgeHardening, PageRestoredFromThePageCacheCallsAgain) {
    Reports reports;
    // The first page calls, goes to another and comes Back: restored as it was (its script state
    // kept), it calls again and gets its answer; a call still unanswered when it left is rejected.
    const std::string first = report_script() + R"(<script>
let shown = 0;
window.addEventListener('pageshow', (e) => {
  const n = ++shown;
  weft.core.invoke('echo', { v: n }).then((v) => report('call', (e.persisted ? 'restored:' : 'loaded:') + v),
                                          (err) => report('call', 'err:' + err));
  if (n === 1) {
    weft.core.invoke('held', {}).then((v) => report('held', 'ok:' + v), (err) => report('held', 'err:' + err));
    setTimeout(() => { location.href = 'second.html'; }, 50);
  }
});
</script>)";
    const std::string second = report_script() + R"(<script>
weft.core.invoke('echo', { v: 'second' }).then((v) => { report('second', v); history.back(); });
</script>)";
    auto ctx = make_context({{"/first.html", first}, {"/second.html", second}}, reports, {"echo", "held"});
    // "held" is answered only once the test ends, long after its document has gone.
    std::vector<weft::Resolver> held;
    std::mutex held_mu;
    auto handler = [&](weft::Request&& req) {
        if (req.name != "held") return echo_handler(std::move(req));
        std::lock_guard lock(held_mu);
        held.push_back(req.resolver);
        return true;
    };
    run_app(std::move(ctx), handler, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("first.html");
        ASSERT_TRUE(app.build_window(spec).has_value());
        EXPECT_EQ(reports.first("second"), "second");
        EXPECT_EQ(reports.wait("call", 2), (std::vector<std::string>{"loaded:1", "restored:2"}));
        EXPECT_EQ(reports.first("held"), "err:the page bridge is not connected");
        std::lock_guard lock(held_mu);
        for (auto& r : held) r.resolve(nullptr);
    });
}
