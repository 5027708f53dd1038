// The shared script's ready reporter and catalog-bridge frame, run in JavaScriptCore against a
// small stand-in window (the browser-only parts run in the end-to-end tests).
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include <nlohmann/json.hpp>

#include "main/init_script.hpp"

namespace {

using nlohmann::json;

struct PageSpec {
    std::string href = "https://panel.tavro.test/app/pixel-atelier?standalone=1&sv=1.0.0.2";
    std::string origin = "https://panel.tavro.test";
    std::string path = "/app/pixel-atelier";
    std::string ready_state = "complete";
    bool top = true;
    bool bridge = true;
    bool api = true;
    std::string metas = "[]";  // JS array of {content}
};

// A window with recorded listeners, timers, frames, posted messages and bridge calls.
class Page {
public:
    explicit Page(const PageSpec& spec) : ctx_(jsc_context_new()) {
        const std::string prelude =
            "var calls = [], posted = [], timers = [], frames = [], listeners = {};"
            "var window = {"
            "  location: {href: " + json(spec.href).dump() + ", origin: " + json(spec.origin).dump() +
            "    , pathname: " + json(spec.path).dump() + ", replace: function () {}},"
            "  document: {readyState: " + json(spec.ready_state).dump() + ", referrer: '',"
            "    querySelectorAll: function () { return " + spec.metas + ".map(function (m) {"
            "      return {getAttribute: function (n) { return n === 'content' ? m.content : null; }}; }); }},"
            "  addEventListener: function (t, f) { (listeners[t] = listeners[t] || []).push(f); },"
            "  postMessage: function (m, o) { posted.push({m: m, o: o}); },"
            "  setTimeout: function (f, ms) { timers.push({f: f, ms: ms}); },"
            "  requestAnimationFrame: function (f) { frames.push(f); },"
            "  Promise: Promise, JSON: JSON, sessionStorage: null"
            "};"
            "window.self = window; window.top = " + std::string(spec.top ? "window" : "{}") + ";" +
            (spec.bridge ? "window.weftBridge = {invoke: function (c, a) { calls.push({via: 'bridge', cmd: c});"
                           "  return Promise.reject('refused'); }};" : "") +
            (spec.api ? "window.weft = {core: {invoke: function (c, a) { calls.push({via: 'api', cmd: c});"
                        "  return Promise.resolve(null); }}};" : "") +
            "function fire(type, ev) { (listeners[type] || []).forEach(function (f) { f(ev || {}); }); }"
            "function runFrames() { var f = frames; frames = []; f.forEach(function (x) { x(0); }); }"
            "function runTimers() { var t = timers; timers = []; t.forEach(function (x) { x.f(); }); }";
        run(prelude + ";void 0");
        run(std::string(tavro::init_script()));
    }
    ~Page() { g_object_unref(ctx_); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Runs `code`; answers the JSON of its value (null for undefined).
    json run(const std::string& code) {
        JSCValue* v = jsc_context_evaluate(ctx_, code.c_str(), static_cast<gssize>(code.size()));
        JSCException* ex = jsc_context_get_exception(ctx_);
        EXPECT_EQ(ex, nullptr) << (ex ? jsc_exception_get_message(ex) : "");
        if (ex) jsc_context_clear_exception(ctx_);
        json out = nullptr;
        if (v && !jsc_value_is_undefined(v)) {
            char* text = jsc_value_to_json(v, 0);
            if (text) out = json::parse(text);
            g_free(text);
        }
        if (v) g_object_unref(v);
        return out;
    }

private:
    JSCContext* ctx_;
};

json bridge_calls(Page& page) { return page.run("calls.filter(function (c) { return c.via === 'bridge'; })"); }

TEST(ReadyReporter, OnceAfterAFrameAndADelay) {
    Page page{PageSpec{}};
    EXPECT_EQ(bridge_calls(page), json::array());
    page.run("runFrames()");
    EXPECT_EQ(page.run("timers.map(function (t) { return t.ms; })"), json::array({120}));
    page.run("runTimers()");
    EXPECT_EQ(bridge_calls(page), json::parse(R"([{"via":"bridge","cmd":"tavro_app_ready"}])"));
    // A later load event of the same document reports nothing more.
    page.run("fire('load'); runFrames(); runTimers()");
    EXPECT_EQ(bridge_calls(page).size(), 1u);
    // Only the internal bridge is used.
    EXPECT_EQ(page.run("calls.length"), 1);
}

TEST(ReadyReporter, WaitsForTheLoadEventOnce) {
    PageSpec spec;
    spec.ready_state = "interactive";
    Page page{spec};
    page.run("runFrames(); runTimers()");
    EXPECT_EQ(bridge_calls(page).size(), 0u);
    page.run("fire('load'); fire('load'); runFrames(); runTimers()");
    EXPECT_EQ(bridge_calls(page).size(), 1u);
}

TEST(ReadyReporter, SilentCases) {
    struct Case {
        const char* what;
        PageSpec spec;
    };
    PageSpec manual, subframe, no_bridge;
    manual.metas = "[{content: 'auto'}, {content: 'manual'}]";
    subframe.top = false;
    no_bridge.bridge = false;
    for (const auto& [what, spec] : {Case{"manual marker", manual}, Case{"sub-frame", subframe}, Case{"no bridge", no_bridge}}) {
        Page page{spec};
        page.run("fire('load'); runFrames(); runTimers()");
        EXPECT_EQ(page.run("calls.length"), 0) << what;
    }
    PageSpec other_marker;
    other_marker.metas = "[{content: 'Manual'}]";
    Page page{other_marker};
    page.run("runFrames(); runTimers()");
    EXPECT_EQ(bridge_calls(page).size(), 1u) << "only the exact content \"manual\" holds the report back";
}

TEST(CatalogBridgeFrame, HelloOnTheCatalogPathOnly) {
    struct Case {
        const char* path;
        bool acts;
    };
    for (const auto& c : {Case{"/app/dorvel-desktop", true}, Case{"/app/dorvel-desktop/", true},
                          Case{"/app/dorvel-desktop/store", true}, Case{"/app/dorvel-desktopx", false},
                          Case{"/app/pixel-atelier", false}, Case{"/", false}}) {
        PageSpec spec;
        spec.path = c.path;
        Page page{spec};
        const json hello = json::parse(R"([{"m":{"tavroDorvelReply":1,"op":"hello","ok":true},"o":"https://panel.tavro.test"}])");
        EXPECT_EQ(page.run("posted"), c.acts ? hello : json::array()) << c.path;
    }
}

TEST(CatalogBridgeFrame, AnswersHelloFromItsOwnWindowOnly) {
    PageSpec spec;
    spec.path = "/app/dorvel-desktop";
    Page page{spec};
    page.run("posted = []");
    page.run("fire('message', {source: {}, data: {tavroDorvel: 1, op: 'hello'}})");
    page.run("fire('message', {source: window, data: {tavroDorvel: '1', op: 'hello'}})");
    page.run("fire('message', {source: window, data: {tavroDorvelReply: 1, op: 'hello'}})");
    page.run("fire('message', {source: window, data: null})");
    page.run("['installed', 'launch', 'cancel', 'install', 'other'].forEach(function (op) {"
             "  fire('message', {source: window, data: {tavroDorvel: 1, op: op, id: 1}}); })");
    EXPECT_EQ(page.run("posted.length"), 0);
    page.run("fire('message', {source: window, data: {tavroDorvel: 1, op: 'hello'}})");
    EXPECT_EQ(page.run("posted"),
              json::parse(R"([{"m":{"tavroDorvelReply":1,"op":"hello","ok":true},"o":"https://panel.tavro.test"}])"));
}

TEST(CatalogBridgeFrame, NeedsAnEntryPoint) {
    PageSpec spec;
    spec.path = "/app/dorvel-desktop";
    spec.api = false;
    spec.bridge = false;
    Page page{spec};
    EXPECT_EQ(page.run("posted.length"), 0);
}

TEST(InitScript, NoErrorReachesThePage) {
    // Every window member throws: the script still ends without an exception of its own.
    JSCContext* ctx = jsc_context_new();
    const std::string prelude =
        "var boom = function () { throw new Error('boom'); };"
        "var window = new Proxy({}, {get: function (t, k) { if (k === 'Promise') return Promise; throw new Error('get ' + String(k)); },"
        "  set: function () { throw new Error('set'); }});";
    const std::string code = prelude + std::string(tavro::init_script()) + ";'done'";
    JSCValue* v = jsc_context_evaluate(ctx, code.c_str(), static_cast<gssize>(code.size()));
    JSCException* ex = jsc_context_get_exception(ctx);
    EXPECT_EQ(ex, nullptr) << (ex ? jsc_exception_get_message(ex) : "");
    char* text = jsc_value_to_string(v);
    EXPECT_STREQ(text, "done");
    g_free(text);
    g_object_unref(v);
    g_object_unref(ctx);
}

}  // namespace
