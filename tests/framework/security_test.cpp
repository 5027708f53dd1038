// Who can reach the bridge: init scripts first, sub-frames never, foreign origins and forged
// messages refused.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fixture.hpp"

using namespace weft_test;

namespace {

// Shared by the tests of this binary, so a test that checks the number sets it to 0 first.
std::atomic<int> echo_calls{0};

// False leaves the request to others; true means it was taken and answered. The count goes up
// before the argument is read, so an echo call without a usable `v` is counted as well, although
// it is rejected.
bool echo_handler(weft::Request&& req) {
    if (req.name != "echo") return false;
    ++echo_calls;
    auto v = weft::arg_json(req, "v");
    if (!v) return req.resolver.reject(v.error()), true;
    req.resolver.resolve(*v);
    return true;
}

// Also calls at document start, when the bridge's two halves may not have met yet.
const char* init_script =
    "window.__initOrder = ['init', typeof window.weft, typeof window.weftBridge];"
    "window.__early = weft.core.invoke('echo', { v: 'early' });";

}  // namespace

// The init script stores what it saw in globals, and the page's own script reports them. Had the
// init script not run first, `__initOrder` would be missing and reported as null. The `__early`
// promise shows that a call made at document start is still answered.
TEST(Security, InitScriptRunsBeforeThePagesOwnScripts) {
    Reports reports;
    const std::string page = report_script() +
                             "<script>report('init_local', {order: window.__initOrder || null, api: typeof window.weft,"
                             " bridge: typeof window.weftBridge});"
                             "window.__early.then((v) => report('early_local', v), (e) => report('early_local', 'err:' + e));</script>";
    auto ctx = make_context({{"/init.html", page}}, reports, {"echo"});
    run_app(std::move(ctx), echo_handler, [&](weft::App& app) {
        weft::WindowSpec local;
        local.label = "main";
        local.url = weft::app_url("init.html");
        local.init_scripts = {init_script};
        ASSERT_TRUE(app.build_window(local).has_value());
        // Compared as exact text, so the order of the keys matters. The two "object" entries
        // inside `order` were read by the init script, the other two later by the page.
        const char* expected = R"({"order":["init","object","object"],"api":"object","bridge":"object"})";
        EXPECT_EQ(reports.first("init_local"), expected);
        EXPECT_EQ(reports.first("early_local"), "early");
        // A plain return, not a skip: the local half has already been checked and its result
        // should count without the server.
        if (!have_test_server()) return;
        // The copy carries the init script along; only the label and the address differ from the
        // local window.
        weft::WindowSpec remote = local;
        remote.label = "granted-https";
        remote.url = std::string("https://") + panel_host + "/fw/init.html";
        ASSERT_TRUE(app.build_window(remote).has_value());
        EXPECT_EQ(reports.first("init_https"), expected);
        EXPECT_EQ(reports.first("early_https"), "early");
    });
}

TEST(Security, ForeignOriginAndCrossOriginFramesCannotCall) {
    if (!have_test_server()) GTEST_SKIP() << "needs the test namespace and HTTPS server";
    Reports reports;
    echo_calls = 0;
    auto ctx = make_context({}, reports, {"echo"});
    run_app(std::move(ctx), echo_handler, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = std::string("https://") + panel_host + "/fw/calls.html";
        auto main = app.build_window(spec);
        ASSERT_TRUE(main.has_value());
        EXPECT_EQ(reports.first("calls_panel.tavro.test"), "ok:\"panel.tavro.test\"");

        // The same window after navigating to a foreign host: the committed address decides.
        ASSERT_TRUE(main->navigate("https://foreign.example.test/fw/calls.html").has_value());
        // Window, page path and command are the same as in the call that succeeded above. Only the
        // host changed, so the refusal comes from the address.
        EXPECT_EQ(reports.first("calls_foreign.example.test"), "err:Command echo not allowed by ACL");
        EXPECT_EQ(main->url().value_or(""), "https://foreign.example.test/fw/calls.html");

        spec.label = "granted-frames";
        spec.url = std::string("https://") + panel_host + "/fw/frame_host.html";
        ASSERT_TRUE(app.build_window(spec).has_value());
        // The top document of this window may call, which is the counterpart to its frames: what
        // they lack is due to their being frames and not to the window.
        EXPECT_EQ(reports.first("frame_top"), "ok:top");
        EXPECT_EQ(reports.first("frame_foreign"),
                  R"({"api":"undefined","bridge":"undefined","handler":false,"parentApi":"blocked"})");
        // A same-origin frame has no bridge of its own either (the parent's objects are the web's business).
        auto same = weft::Json::parse(reports.first("frame_same"), nullptr, false);
        // The fallbacks here are the wrong answers on purpose ("" and true), so an object that
        // lacks a key fails the check.
        EXPECT_EQ(same.value("api", ""), "undefined");
        EXPECT_EQ(same.value("bridge", ""), "undefined");
        EXPECT_EQ(same.value("handler", true), false);
    });
}

TEST(Security, SandboxedFrameAndForgedMessagesReachNothing) {
    Reports reports;
    echo_calls = 0;
    // The frame brings its own `report`, which sends base64 in an image address and so needs no
    // bridge. `+` and `/` become `-` and `_` to keep the value in one path segment. Being
    // sandboxed without `allow-same-origin`, the frame has an opaque origin: reading `parent.weft`
    // throws, and `p` keeps its first value, "blocked".
    const std::string frame =
        "<script>function report(n,v){const t=JSON.stringify(v);const b=btoa(t).replace(/\\+/g,'-').replace(/\\//g,'_');"
        "new Image().src='weft://localhost/__report/'+n+'/'+b;}"
        "let p='blocked';try{p=typeof parent.weft}catch(e){}"
        "report('sandboxed',{api:typeof window.weft,bridge:typeof window.weftBridge,"
        "handler:!!(window.webkit&&window.webkit.messageHandlers&&window.webkit.messageHandlers.weft),parent:p});</script>";
    std::string srcdoc;
    // The text goes into an attribute in double quotes, which a bare `"` would end. The HTML
    // parser turns `&quot;` back into a quote before the frame's document is built.
    for (char c : frame) srcdoc += c == '"' ? std::string("&quot;") : std::string(1, c);
    // The page sends one weft-ready, one weft-port and each of four forged strings twice, on the
    // document and on `mine`: ten events of its own. The capturing window listeners count these,
    // even the ones that do not bubble. `own` is read before the real call, so `seen - own` holds
    // just what that call let the page see.
    const std::string page = report_script() + "<body><iframe sandbox=\"allow-scripts\" srcdoc=\"" + srcdoc + "\"></iframe>" +
                             R"(<script>
// Page code sees nothing of the bridge's traffic, cannot get the key by offering a port of its own,
// and calls forged without the key reach nothing: only the real call arrives.
let seen = 0;
for (const t of ['weft-port', 'weft-key', 'weft-call', 'weft-answer', 'weft-event', 'weft-ready'])
  window.addEventListener(t, () => seen++, true);
const mine = document.createElement('span');
let stolen = null;
mine.addEventListener('weft-key', (e) => { stolen = e.detail; });
document.body.appendChild(mine);
document.dispatchEvent(new CustomEvent('weft-ready'));
mine.dispatchEvent(new CustomEvent('weft-port', { bubbles: true }));
const forged = ['0123456789abcdef0123456789abcdef\n1\n"echo"\n{"v":1}', '\n1\n"echo"\n{}', 'x', ''];
for (const d of forged) {
  document.dispatchEvent(new CustomEvent('weft-call', { detail: d }));
  mine.dispatchEvent(new CustomEvent('weft-call', { detail: d }));
}
const own = seen;  // the page's own events above
weft.core.invoke('echo', { v: 'real' }).then((v) => report('real', { v, stolen, seen: seen - own }), (e) => report('real', 'err:' + e));
</script>)";
    auto ctx = make_context({{"/frames.html", page}}, reports, {"echo"});
    run_app(std::move(ctx), echo_handler, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("frames.html");
        ASSERT_TRUE(app.build_window(spec).has_value());
        EXPECT_EQ(reports.first("real"), R"({"v":"real","stolen":null,"seen":0})");
        EXPECT_EQ(reports.first("sandboxed"),
                  R"({"api":"undefined","bridge":"undefined","handler":false,"parent":"blocked"})");
        // Eight forged calls and one real one were sent, so a count of 1 leaves room for the real
        // one alone.
        EXPECT_EQ(echo_calls.load(), 1);
    });
}

TEST(Security, CommittedAddressFollowsSameDocumentChangesOnly) {
    if (!have_test_server()) GTEST_SKIP() << "needs the test namespace and HTTPS server";
    Reports reports;
    auto ctx = make_context({}, reports, {"echo"});
    // Reads `v` before the request is moved into `echo_handler`. It also records before answering,
    // so "during" is in the list ahead of anything the page reports once it has the answer. The
    // exact order expected below depends on this.
    auto recording = [&reports](weft::Request&& req) {
        if (auto v = weft::arg_string(req, "v")) reports.add("echo", *v);
        return echo_handler(std::move(req));
    };
    run_app(std::move(ctx), recording, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = std::string("https://") + panel_host + "/fw/provisional.html";
        auto w = app.build_window(spec);
        ASSERT_TRUE(w.has_value());
        const std::string pushed = std::string("https://") + panel_host + "/fw/pushed.html";
        EXPECT_EQ(reports.first("pushed"), pushed);
        // Gives the address changed inside the document a moment to show up in `url()`, which is
        // read on the application's side.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(w->url().value_or(""), pushed);
        // While the foreign load hangs, the page that is still shown keeps its grant.
        EXPECT_EQ(reports.wait("echo", 2), (std::vector<std::string>{"during", "answered:during"}));
        // Still the pushed address: a load that has been started but not committed does not change
        // what `url()` tells.
        EXPECT_EQ(w->url().value_or(""), pushed);
    });
}
