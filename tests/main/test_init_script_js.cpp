// The shared script's ready reporter and catalog-bridge frame, run in JavaScriptCore against a
// small stand-in window (the browser-only parts run in the end-to-end tests).
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "main/init_script.hpp"

namespace {

using nlohmann::json;

// Describes the window a Page builds. href, origin, path and ready_state are quoted through
// json::dump, so plain text will do; metas and extra are pasted into the JavaScript as they stand
// and must be valid code there. The defaults describe a finished top-level app page with both
// shell entry points.
struct PageSpec {
    std::string href = "https://panel.tavro.test/app/pixel-atelier?standalone=1&sv=1.0.0.2";
    std::string origin = "https://panel.tavro.test";
    std::string path = "/app/pixel-atelier";
    std::string ready_state = "complete";
    // When false, window.top becomes a new empty object, so it no longer equals window and the
    // script finds itself in a sub-frame.
    bool top = true;
    bool bridge = true;
    // Adds window.weft.core.invoke, which records the arguments too and hands the call to a global
    // answer function if extra defines one; otherwise it resolves to null.
    bool api = true;
    std::string metas = "[]";  // JS array of {content}
    std::string extra;         // more stand-ins, run before the script
};

// A window with recorded listeners, timers, frames, posted messages and bridge calls.
class Page {
public:
    // The script under test runs inside the constructor, so whatever it does at load, such as
    // posting a hello, has already been recorded when a test gets the page. A test that wants
    // other conditions has to set them in the spec beforehand.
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
            (spec.api ? "window.weft = {core: {invoke: function (c, a) { calls.push({via: 'api', cmd: c, args: a});"
                        "  return typeof answer === 'function' ? answer(c, a) : Promise.resolve(null); }}};" : "") +
            "function fire(type, ev) { (listeners[type] || []).forEach(function (f) { f(ev || {}); }); }"
            "function runFrames() { var f = frames; frames = []; f.forEach(function (x) { x(0); }); }"
            "function runTimers() { var t = timers; timers = []; t.forEach(function (x) { x.f(); }); }";
        // extra is evaluated after the prelude and can replace its window members. The closing
        // void 0 makes the result undefined; without it run() could receive the last assigned
        // value, for instance the window itself, which refers to itself through self and cannot be
        // written as JSON.
        run(prelude + spec.extra + ";void 0");
        run(std::string(tavro::init_script()));
    }
    ~Page() { g_object_unref(ctx_); }
    // The destructor gives back one reference to the context, so a copied Page would release the
    // same context twice.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Runs `code`; answers the JSON of its value (null for undefined).
    json run(const std::string& code) {
        // Promise callbacks do not run in the middle of a script, only after it has finished.
        // Tests therefore split an action and the check of its result into two run() calls
        // whenever a promise lies between them.
        JSCValue* v = jsc_context_evaluate(ctx_, code.c_str(), static_cast<gssize>(code.size()));
        JSCException* ex = jsc_context_get_exception(ctx_);
        EXPECT_EQ(ex, nullptr) << (ex ? jsc_exception_get_message(ex) : "");
        // A pending exception stays on the context until it is cleared, and would make the
        // following run() calls report the same failure again.
        if (ex) jsc_context_clear_exception(ctx_);
        json out = nullptr;
        // Undefined has no JSON form, so out keeps its null. A test cannot tell undefined from
        // null through this method.
        if (v && !jsc_value_is_undefined(v)) {
            // The text is a new allocation owned by the caller, hence g_free below; it is null if
            // the value cannot be converted, and then out stays null as well.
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

// Leaves out calls made through window.weft, so a test can count the reports sent over the
// internal bridge apart from the rest.
json bridge_calls(Page& page) { return page.run("calls.filter(function (c) { return c.via === 'bridge'; })"); }

TEST(ReadyReporter, OnceAfterAFrameAndADelay) {
    Page page{PageSpec{}};
    // The page was complete when the script ran, yet nothing has been reported: the script has so
    // far just asked for a frame.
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

// With readyState "interactive" the script must hold back until load. Both load events are fired
// before the frames run, so if each one had scheduled a report, two calls would show up in the
// count.
TEST(ReadyReporter, WaitsForTheLoadEventOnce) {
    PageSpec spec;
    spec.ready_state = "interactive";
    Page page{spec};
    page.run("runFrames(); runTimers()");
    EXPECT_EQ(bridge_calls(page).size(), 0u);
    page.run("fire('load'); fire('load'); runFrames(); runTimers()");
    EXPECT_EQ(bridge_calls(page).size(), 1u);
}

// Load is fired as well, although these pages are already complete, so that neither way of
// starting the report slips through. The check counts calls of both kinds: in the "no bridge" case
// window.weft is still there, and the script must not fall back to it.
TEST(ReadyReporter, SilentCases) {
    struct Case {
        const char* what;
        PageSpec spec;
    };
    PageSpec manual, subframe, no_bridge;
    // The marker stands in the second element, so a script that looked at the first meta alone
    // would miss it.
    manual.metas = "[{content: 'auto'}, {content: 'manual'}]";
    subframe.top = false;
    no_bridge.bridge = false;
    for (const auto& [what, spec] : {Case{"manual marker", manual}, Case{"sub-frame", subframe}, Case{"no bridge", no_bridge}}) {
        Page page{spec};
        page.run("fire('load'); runFrames(); runTimers()");
        EXPECT_EQ(page.run("calls.length"), 0) << what;
    }
    // The capital M makes this a different value: the comparison is case-sensitive and the report
    // goes out as usual.
    PageSpec other_marker;
    other_marker.metas = "[{content: 'Manual'}]";
    Page page{other_marker};
    page.run("runFrames(); runTimers()");
    EXPECT_EQ(bridge_calls(page).size(), 1u) << "only the exact content \"manual\" holds the report back";
}

// The path has to equal /app/dorvel-desktop or continue with a slash. /app/dorvel-desktopx shares
// the prefix but is another app, which a plain starts-with test would let in.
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
        // The second member is the target origin given to postMessage. It has to be the page's own
        // origin, so the reply is not offered to other origins.
        const json hello = json::parse(R"([{"m":{"tavroDorvelReply":1,"op":"hello","ok":true},"o":"https://panel.tavro.test"}])");
        EXPECT_EQ(page.run("posted"), c.acts ? hello : json::array()) << c.path;
    }
}

TEST(CatalogBridgeFrame, AnswersHelloFromItsOwnWindowOnly) {
    PageSpec spec;
    spec.path = "/app/dorvel-desktop";
    Page page{spec};
    // Drops the hello posted at load, so that the counts below cover just the replies to the
    // messages fired here.
    page.run("posted = []");
    page.run("fire('message', {source: window, data: null})");
    page.run("fire('message', {source: window, data: {tavroDorvel: 1, op: 'other', id: 1}})");
    // Three variants are sent for four operations: a foreign source object, the marker as the
    // string '1' instead of the number 1, and a message that carries the reply marker, as the
    // bridge's own posts do. The address is one the bridge accepts, so silence here comes from the
    // source and marker checks and not from the address check.
    page.run("['hello', 'installed', 'launch', 'install'].forEach(function (op) {"
             "  var d = {op: op, id: 1, key: 'k', url: 'https://tavro.test/x.exe'};"
             "  fire('message', {source: {}, data: Object.assign({tavroDorvel: 1}, d)});"
             "  fire('message', {source: window, data: Object.assign({tavroDorvel: '1'}, d)});"
             "  fire('message', {source: window, data: Object.assign({tavroDorvelReply: 1}, d)}); })");
    EXPECT_EQ(page.run("posted.length"), 0);
    EXPECT_EQ(page.run("calls.length"), 0);
    // The same window with the numeric marker is answered, which shows that the listener was
    // active during the silent cases above.
    page.run("fire('message', {source: window, data: {tavroDorvel: 1, op: 'hello'}})");
    EXPECT_EQ(page.run("posted"),
              json::parse(R"([{"m":{"tavroDorvelReply":1,"op":"hello","ok":true},"o":"https://panel.tavro.test"}])"));
}

// Without window.weft and window.weftBridge there is no way to reach the shell, so the script must
// not announce itself with a hello even though the path fits.
TEST(CatalogBridgeFrame, NeedsAnEntryPoint) {
    PageSpec spec;
    spec.path = "/app/dorvel-desktop";
    spec.api = false;
    spec.bridge = false;
    Page page{spec};
    EXPECT_EQ(page.run("posted.length"), 0);
}

// --- The install bridge, against a scripted download and scripted shell commands ---------------

// Stand-ins for the catalog bridge: a controllable clock, URL, btoa/atob, AbortController, a fetch
// whose body is fed piece by piece (byte i of a download is i % 251), and shell commands that
// record their arguments; chunk answers are held until release().
constexpr const char* kCatalogStandIns = R"JS(
var clock = 1000; Date.now = function () { return clock; };
var B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
window.btoa = function (s) {
  var out = [];
  for (var i = 0; i < s.length; i += 3) {
    var a = s.charCodeAt(i), b = s.charCodeAt(i + 1), c = s.charCodeAt(i + 2);
    if (a > 255 || b > 255 || c > 255) throw new Error('not latin1');
    var n = (a << 16) | ((b || 0) << 8) | (c || 0);
    out.push(B64[n >> 18] + B64[(n >> 12) & 63] + (i + 1 < s.length ? B64[(n >> 6) & 63] : '=') + (i + 2 < s.length ? B64[n & 63] : '='));
  }
  return out.join('');
};
function unb64(t) {
  var out = new Uint8Array(Math.floor(t.replace(/=+$/, '').length * 3 / 4)), o = 0, acc = 0, bits = 0;
  for (var i = 0; i < t.length && t[i] !== '='; i++) {
    acc = (acc << 6) | B64.indexOf(t[i]); bits += 6;
    if (bits >= 8) { bits -= 8; out[o++] = (acc >> bits) & 255; }
  }
  return out;
}
window.URL = function (text, base) {
  var abs = /^[a-z][a-z0-9+.-]*:/i;
  if (!abs.test(text)) {
    if (typeof base !== 'string' || !abs.test(base)) throw new TypeError('Invalid URL');
    if (text.indexOf('//') === 0) text = base.split(':')[0] + ':' + text;
    else if (text.charAt(0) === '/') text = /^[a-z]+:\/\/[^\/]*/i.exec(base)[0] + text;
    else text = base.replace(/[^\/]*$/, '') + text;
  }
  this.href = text;
};
window.AbortController = function () {
  var signal = {aborted: false, onabort: null};
  this.signal = signal;
  this.abort = function () { signal.aborted = true; if (signal.onabort) signal.onabort(); };
};
var ABORTED = {name: 'AbortError', message: 'The operation was aborted.'};
var fetched = [], pendingFetch = null, reader = null, fed = 0;
window.fetch = function (url, init) {
  fetched.push({url: url, credentials: init.credentials, cache: init.cache, signal: !!init.signal});
  return new Promise(function (res, rej) {
    pendingFetch = {res: res, rej: rej};
    if (init.signal) init.signal.onabort = function () {
      if (pendingFetch) { pendingFetch.rej(ABORTED); pendingFetch = null; }
      if (reader) { reader.error = ABORTED; if (reader.waiting) { var w = reader.waiting; reader.waiting = null; w.rej(ABORTED); } }
    };
  });
};
function respond(status, headers, noBody) {
  reader = {queue: [], waiting: null, error: null, reads: 0};
  var h = headers || {};
  var body = noBody ? null : {getReader: function () { return {read: function () {
    reader.reads++;
    if (reader.error) return Promise.reject(reader.error);
    if (reader.queue.length) return Promise.resolve(reader.queue.shift());
    return new Promise(function (res, rej) { reader.waiting = {res: res, rej: rej}; });
  }}; }};
  var p = pendingFetch; pendingFetch = null;
  p.res({ok: status >= 200 && status < 300, status: status, body: body,
         headers: {get: function (n) { var v = h[n.toLowerCase()]; return v === undefined ? null : String(v); }}});
}
function push(item) {
  if (reader.waiting) { var w = reader.waiting; reader.waiting = null; w.res(item); } else reader.queue.push(item);
}
function feed(n) { var a = new Uint8Array(n); for (var i = 0; i < n; i++) a[i] = (fed + i) % 251; fed += n; push({done: false, value: a}); }
function end() { push({done: true}); }
var replies = {}; // a command's answer: {value} or {reject}
var chunks = [], written = 0, badBytes = 0, held = [], inFlight = 0, maxInFlight = 0, readOnWhileHeld = false;
var answer = function (c, a) {
  if (c === 'tavro_dorvel_chunk') {
    var bytes = unb64(a.data);
    for (var i = 0; i < bytes.length; i++) if (bytes[i] !== (written + i) % 251) badBytes++;
    written += bytes.length;
    chunks.push(bytes.length);
    inFlight++; maxInFlight = Math.max(maxInFlight, inFlight);
    var reads = reader.reads;
    return new Promise(function (res) {
      held.push(function () { if (reader.reads !== reads) readOnWhileHeld = true; inFlight--; res(written); });
    });
  }
  var r = replies[c];
  if (r && 'reject' in r) return Promise.reject(r.reject);
  return Promise.resolve(r ? r.value : null);
};
function release() { var h = held.shift(); if (h) h(); }
function post(data) { data.tavroDorvel = 1; fire('message', {source: window, data: data}); }
function out(op) { return posted.map(function (p) { return p.m; }).filter(function (m) { return !op || m.op === op; }); }
function states() { return out('state').map(function (m) { return m.state; }); }
function commands() { return calls.map(function (c) { return c.cmd; }); }
function argsOf(cmd) { return calls.filter(function (c) { return c.cmd === cmd; }).map(function (c) { return c.args; }); }
)JS";

PageSpec catalog_page(const std::string& more = "") {
    PageSpec spec;
    spec.href = "https://panel.tavro.test/app/dorvel-desktop";
    spec.path = "/app/dorvel-desktop";
    spec.extra = std::string(kCatalogStandIns) + more;
    return spec;
}

// Feeds `bytes` in pieces of `piece` bytes, `ms` apart, answering each chunk before the next
// piece, then ends the body and answers what follows.
void stream(Page& page, std::size_t bytes, std::size_t piece = 65536, int ms = 100) {
    // The last piece may be shorter: 3000 bytes in pieces of 1000 give three equal ones, while
    // 1004096 bytes in pieces of 262144 give three full pieces and one of 217664.
    for (std::size_t sent = 0; sent < bytes; sent += piece) {
        const std::size_t n = std::min(piece, bytes - sent);
        // The held chunk is released first, so the script can go on reading; release() does
        // nothing if no chunk is held. The clock moves before the piece arrives, because the
        // progress rate is worked out from the time at which it is read.
        page.run("release(); clock += " + std::to_string(ms) + "; feed(" + std::to_string(n) + ")");
    }
    // The rest of the data goes out as a last chunk once the script has seen the end of the body,
    // which happens after this run() has finished. Its answer therefore needs the separate
    // release() below.
    page.run("release(); end()");
    page.run("release()");
}

// Starts a job and, if the script fetched, answers that fetch. The body stays open: the caller
// feeds and ends it. Earlier messages are cleared first, so out() and states() then show this job
// alone.
void install(Page& page, const json& request, int status = 200, const json& headers = json::object(), bool body = true) {
    json r = request;
    r["op"] = "install";
    page.run("posted = []; post(" + r.dump() + ")");
    // A refused address or a bad file name leads to no fetch, and respond() would then fail on a
    // null pendingFetch. The check has its own run() so that the script's promise callbacks have
    // had their turn.
    if (page.run("pendingFetch !== null") == true)
        page.run("respond(" + std::to_string(status) + ", " + headers.dump() + (body ? ")" : ", true)"));
}

TEST(CatalogInstall, FiveMiBInThreeChunksOneAfterAnother) {
    // With the engine's own encoder and with text slices and btoa.
    for (const char* encoder : {"", "delete Uint8Array.prototype.toBase64;"}) {
        SCOPED_TRACE(*encoder ? "slices and btoa" : "native encoder");
        Page page{catalog_page(std::string(encoder) + "replies.tavro_dorvel_install = {value: {exit: 0}};")};
        // 5 MiB is 5242880 bytes, or 80 pieces of 65536. At 2 MiB a chunk that makes two full
        // chunks of 32 pieces and a last one of 16.
        const std::size_t size = 5u << 20;
        // The relative address is resolved against the page's href, as the recorded fetch shows,
        // and its query is kept for the download although the file name drops it.
        install(page, {{"key", "viewer"}, {"url", "/files/setup.exe?v=2"}, {"size", size}, {"kind", "exe"}}, 200,
                {{"content-length", size}});
        EXPECT_EQ(page.run("fetched"), json::parse(R"([{"url":"https://panel.tavro.test/files/setup.exe?v=2","credentials":"include","cache":"no-store","signal":true}])"));
        // The first 2 MiB make the first chunk. While it waits for its answer the next 2 MiB are
        // read and encoded, but not sent, and nothing more is read.
        for (int i = 0; i < 32; ++i) page.run("clock += 100; feed(65536)");
        EXPECT_EQ(page.run("chunks"), json::array({2097152}));
        // One piece more than a chunk needs: 32 are read into the second chunk and the 33rd stays
        // in the reader's queue. That is why 65 pieces have been fed but reads stands at 64.
        for (int i = 0; i < 33; ++i) page.run("clock += 100; feed(65536)");
        EXPECT_EQ(page.run("chunks"), json::array({2097152}));
        EXPECT_EQ(page.run("reader.reads"), 64);
        // Answering the first chunk lets the second go out and the queued 65th piece be read. The
        // clock is not moved here, so that piece still counts at its own time and the rhythm of
        // the progress replies is kept.
        page.run("release()");
        EXPECT_EQ(page.run("chunks"), json::array({2097152, 2097152}));
        // 15 pieces remain, 983040 bytes. Together with the queued one they form the last chunk of
        // 1048576 bytes.
        stream(page, size - 65 * 65536);

        EXPECT_EQ(page.run("chunks"), json::array({2097152, 2097152, 1048576}));
        // badBytes compares each decoded byte with its position in the download, so a lost,
        // doubled or swapped piece would show even if the total were right. maxInFlight of 1
        // proves that no chunk was sent before the previous one was answered.
        EXPECT_EQ(page.run("[written, badBytes, maxInFlight]"), json::array({size, 0, 1}));
        EXPECT_EQ(page.run("commands()"), json::parse(R"(["tavro_dorvel_begin","tavro_dorvel_chunk","tavro_dorvel_chunk",
            "tavro_dorvel_chunk","tavro_dorvel_install"])"));
        EXPECT_EQ(page.run("argsOf('tavro_dorvel_begin')"), json::parse(R"([{"filename":"setup.exe","total":5242880}])"));
        EXPECT_EQ(page.run("argsOf('tavro_dorvel_install')"), json::parse(R"([{"kind":"exe"}])"));
        EXPECT_EQ(page.run("states()"), json::parse(R"(["downloading","verifying","installing","installed"])"));
        EXPECT_EQ(page.run("out('state').pop()"), json::parse(R"({"tavroDorvelReply":1,"op":"state","key":"viewer","state":"installed","path":""})"));

        // A progress reply at most every 500 ms (a piece each 100 ms: every fifth), then the final one.
        json progress = page.run("out('progress')");
        // 80 pieces at 100 ms give a reply after every fifth, so 16, plus the closing one.
        ASSERT_EQ(progress.size(), 17u);
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(progress[i]["received"], (i + 1) * 5 * 65536) << i;
            EXPECT_EQ(progress[i]["total"], size);
            // 5 pieces are 327680 bytes in half a second, hence 655360 bytes per second.
            EXPECT_EQ(progress[i]["rate"], 5 * 65536 * 2) << "bytes per second since the previous reply";
        }
        EXPECT_EQ(progress[16], json::parse(R"({"tavroDorvelReply":1,"op":"progress","key":"viewer","received":5242880,"total":5242880,"rate":0})"));
    }
}

// Without a content-length the total comes from the request's size, or is unknown: null for the
// shell command, 0 in the progress replies. The key is a number here, where the other tests use
// text.
TEST(CatalogInstall, WithoutContentLength) {
    for (bool with_size : {false, true}) {
        Page page{catalog_page("replies.tavro_dorvel_install = {value: {exit: 0}};")};
        json request{{"key", 7}, {"url", "https://dl.tavro.test/a/b.msi"}};
        if (with_size) request["size"] = 3000;
        install(page, request);
        // Pieces are 600 ms apart, above the 500 ms limit, so each one brings a reply. 1000 bytes
        // in 0.6 s round to 1667 per second. The closing reply gives the received 3000 bytes as
        // the total, even where the total was unknown until then.
        stream(page, 3000, 1000, 600);
        const int total = with_size ? 3000 : 0;
        EXPECT_EQ(page.run("argsOf('tavro_dorvel_begin')[0].total"), with_size ? json(3000) : json(nullptr));
        EXPECT_EQ(page.run("out('progress').map(function (p) { return [p.received, p.total, p.rate]; })"),
                  json::parse("[[1000," + std::to_string(total) + ",1667],[2000," + std::to_string(total) + ",1667],[3000," +
                              std::to_string(total) + ",1667],[3000,3000,0]]"))
            << with_size;
        EXPECT_EQ(page.run("states().pop()"), "installed");
    }
}

// The limit is inclusive on both sides of the catalogue's 1000000 bytes: 1004096 and 995904 pass,
// one byte further fails. The content-length matches what is really sent, so the catalogue size is
// the one value that can disagree.
TEST(CatalogInstall, TheSizeCheckAllows4096Bytes) {
    for (std::size_t received : {1004096u, 995904u, 1004097u, 995903u}) {
        Page page{catalog_page("replies.tavro_dorvel_install = {value: {exit: 0}};")};
        install(page, {{"key", "k"}, {"url", "https://tavro.test/x.exe"}, {"size", 1000000}}, 200, {{"content-length", received}});
        stream(page, received, 262144);
        const bool passes = received == 1004096u || received == 995904u;
        EXPECT_EQ(page.run("states()"), passes ? json::parse(R"(["downloading","verifying","installing","installed"])")
                                               : json::parse(R"(["downloading","verifying","failed"])"))
            << received;
        // The check comes after the whole body has been handed over, in the verifying state, so
        // the shell already holds a download and has to be told to drop it.
        if (!passes) {
            EXPECT_EQ(page.run("out('state').pop().reason"), "size differs from the catalogue");
            EXPECT_EQ(page.run("commands().pop()"), "tavro_dorvel_cancel");
        }
    }
}

// The name is the last path segment, percent-decoded, without the query, even when the query
// contains slashes. If the path ends in a slash there is no segment, and the key with .exe is
// used: "job" becomes "job.exe".
TEST(CatalogInstall, TheFileNameComesFromTheAddress) {
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://dl.tavro.test/files/", "job.exe"},
        {"https://dl.tavro.test/files/app%20setup.msi", "app setup.msi"},
        {"https://dl.tavro.test/files/setup.exe?next=/a/b.zip", "setup.exe"},
        {"https://dl.tavro.test/%D9%86%D8%B5%D8%A8.exe", "\xd9\x86\xd8\xb5\xd8\xa8.exe"},
    };
    for (const auto& c : cases) {
        Page page{catalog_page()};
        install(page, {{"key", "job"}, {"url", c.url}});
        EXPECT_EQ(page.run("argsOf('tavro_dorvel_begin')"), json::array({{{"filename", c.name}, {"total", nullptr}}})) << c.url;
    }
    // A malformed escape fails the job before anything is fetched.
    Page page{catalog_page()};
    // The last escape, %A., lacks its second hex digit, so decoding throws. The reason is the
    // engine's own message for a URIError and would read differently in another engine. Cancel is
    // sent although begin was not.
    install(page, {{"key", "job"}, {"url", "https://dl.tavro.test/files/setup%E0%A4%A.exe"}});
    EXPECT_EQ(page.run("fetched.length"), 0);
    EXPECT_EQ(page.run("out('state')"), json::parse(R"([{"tavroDorvelReply":1,"op":"state","key":"job","state":"failed","reason":"URI error"}])"));
    EXPECT_EQ(page.run("commands()"), json::parse(R"(["tavro_dorvel_cancel"])"));
}

TEST(CatalogInstall, OnlyHttpsAddressesOnTheMakersDomain) {
    struct Case {
        const char* url;
        bool taken;
    } cases[] = {
        {"https://tavro.test/x.exe", true},          {"https://DL.Tavro.TEST/x.exe", true},
        {"https://a.b-c.tavro.test/x.exe", true},    {"/relative/x.exe", true},  // against the page: panel.tavro.test
        {"x.exe", true},                             {"http://tavro.test/x.exe", false},
        {"https://evil.test/x.exe", false},          {"https://tavro.test.evil.test/x.exe", false},
        {"https://eviltavro.test/x.exe", false},     {"https://tavro.test:8443/x.exe", false},
        {"https://me@tavro.test/x.exe", false},      {"https://tavro.test", false},
        {"https://a_b.tavro.test/x.exe", false},     {"ftp://tavro.test/x.exe", false},
    };
    for (const auto& c : cases) {
        Page page{catalog_page()};
        install(page, {{"key", "k"}, {"url", c.url}});
        EXPECT_EQ(page.run("fetched.length"), c.taken ? 1 : 0) << c.url;
        // A refused address yields a single failed state with no downloading before it, and no
        // command at all, not even a cancel.
        if (!c.taken) {
            EXPECT_EQ(page.run("out()"), json::parse(R"([{"tavroDorvelReply":1,"op":"state","key":"k","state":"failed","reason":"not a Tavro address"}])")) << c.url;
            EXPECT_EQ(page.run("calls.length"), 0) << c.url;
        }
    }
}

// Runs once with AbortController and once without, because the two ways of stopping differ in when
// the job ends and which reason it gives.
TEST(CatalogInstall, CancelMidWay) {
    for (bool abortable : {true, false}) {
        Page page{catalog_page(abortable ? "" : "window.AbortController = undefined;")};
        install(page, {{"key", "k"}, {"url", "https://tavro.test/x.exe"}}, 200, {{"content-length", 3u << 20}});
        // 40 pieces are 2621440 bytes: one full chunk has been sent and answered, and 524288 bytes
        // are still waiting in the script. They must not be sent after the cancel, so the list of
        // chunks at the end still has one entry.
        for (int i = 0; i < 40; ++i) page.run("release(); feed(65536)");
        const auto before = page.run("posted.length");
        page.run("post({op: 'cancel', key: 'other'})");  // no such job: ignored
        EXPECT_EQ(page.run("posted.length"), before);
        page.run("post({op: 'cancel', key: 'k'})");
        // The abort ends the download at once; without it, the next piece does.
        if (!abortable) {
            EXPECT_EQ(page.run("states().pop()"), "downloading");
            // The script is waiting inside a read that cannot be interrupted here. The new piece
            // completes that read, and only then does the job notice the cancel.
            page.run("release(); feed(65536)");
        }
        const json last = page.run("out('state').pop()");
        EXPECT_EQ(last["state"], "cancelled");
        EXPECT_EQ(last["reason"], abortable ? "The operation was aborted." : "cancelled");
        EXPECT_EQ(page.run("commands().pop()"), "tavro_dorvel_cancel");
        // The job is gone: nothing more happens.
        page.run("posted = []; post({op: 'cancel', key: 'k'}); feed(65536); end(); release(); release()");
        EXPECT_EQ(page.run("posted.length"), 0);
        EXPECT_EQ(page.run("chunks"), json::array({2097152}));
    }
}

// Each case breaks one step of the job and expects the text shown to the user as the reason. The
// body matches the content-length of 10, so the size check is not what fails.
TEST(CatalogInstall, Failures) {
    struct Case {
        const char* what;
        std::string script;  // replies, before the request
        int status;
        bool body;
        json reason;
    } cases[] = {
        {"HTTP error", "", 404, true, "download 404"},
        {"no body", "", 200, false, "download 200"},
        {"refused name", "replies.tavro_dorvel_begin = {reject: 'unsupported installer kind'};", 200, true, "unsupported installer kind"},
        {"incomplete", "replies.tavro_dorvel_install = {reject: 'incomplete download'};", 200, true, "incomplete download"},
        {"installer exit", "replies.tavro_dorvel_install = {value: {exit: 3010}};", 200, true, "installer exit 3010"},
        {"no answer object", "replies.tavro_dorvel_install = {value: null};", 200, true, "installer exit ?"},
        {"no shell", "window.weft = undefined; window.weftBridge = {};", 200, true, "no shell"},
    };
    for (const auto& c : cases) {
        Page page{catalog_page(c.script)};
        install(page, {{"key", "k"}, {"url", "https://tavro.test/readme.exe"}}, c.status, {{"content-length", 10}}, c.body);
        if (c.body) page.run("feed(10); end()");
        // The ten bytes go out as one chunk after the end of the body, so this needs its own
        // run(). Cases that failed earlier hold no chunk, and release() then does nothing.
        page.run("release(); release()");
        const json last = page.run("out('state').pop()");
        EXPECT_EQ(last["state"], "failed") << c.what;
        EXPECT_EQ(last["reason"], c.reason) << c.what;
        // The exit code is the installer's answer: the slot is idle already, nothing to cancel.
        const bool answered = std::string(c.what).starts_with("installer exit") || std::string(c.what) == "no answer object";
        // In the "no shell" case nothing can be invoked, so no command is recorded and there is no
        // cancel to look for.
        if (std::string(c.what) != "no shell") {
            EXPECT_EQ(page.run("commands().indexOf('tavro_dorvel_cancel') >= 0"), !answered) << c.what;
        }
    }
    // A refused name fails as soon as the response has arrived, before the body is read.
    Page page{catalog_page("replies.tavro_dorvel_begin = {reject: 'unsupported installer kind'};")};
    install(page, {{"key", "k"}, {"url", "https://tavro.test/readme.txt"}});
    EXPECT_EQ(page.run("[reader.reads, out('state').pop().state]"), json::parse(R"([0,"failed"])"));
}

// The id is sent back so that the page can match an answer to its request. For the installed list,
// a null value and a rejection both turn into an empty array, while a failed launch reports its
// text in error; a launch without a path passes an empty string on.
TEST(CatalogBridge, InstalledAndLaunch) {
    Page page{catalog_page()};
    page.run("replies.tavro_dorvel_installed = {value: [{key: 'a'}]}; post({op: 'installed', id: 1})");
    page.run("replies.tavro_dorvel_installed = {value: null}; post({op: 'installed', id: 2})");
    page.run("replies.tavro_dorvel_installed = {reject: 'boom'}; post({op: 'installed', id: 3})");
    EXPECT_EQ(page.run("out('installed').map(function (m) { return [m.id, m.apps]; })"),
              json::parse(R"([[1,[{"key":"a"}]],[2,[]],[3,[]]])"));
    page.run("post({op: 'launch', id: 4, path: '/opt/Tavro/a.exe'})");
    page.run("replies.tavro_dorvel_launch = {reject: 'not installed'}; post({op: 'launch', id: 5})");
    EXPECT_EQ(page.run("out('launched')"),
              json::parse(R"([{"tavroDorvelReply":1,"op":"launched","id":4},{"tavroDorvelReply":1,"op":"launched","id":5,"error":"not installed"}])"));
    EXPECT_EQ(page.run("argsOf('tavro_dorvel_launch')"), json::parse(R"([{"path":"/opt/Tavro/a.exe"},{"path":""}])"));
    EXPECT_EQ(page.run("argsOf('tavro_dorvel_installed')"), json::parse("[{},{},{}]"));
}

// This test uses a bare context instead of Page, since Page supplies a window that works. The
// proxy lets just Promise through and throws on other reads and on writes.
TEST(InitScript, NoErrorReachesThePage) {
    // Every window member throws: the script still ends without an exception of its own.
    JSCContext* ctx = jsc_context_new();
    const std::string prelude =
        "var boom = function () { throw new Error('boom'); };"
        "var window = new Proxy({}, {get: function (t, k) { if (k === 'Promise') return Promise; throw new Error('get ' + String(k)); },"
        "  set: function () { throw new Error('set'); }});";
    // 'done' is the value of the whole evaluation and is reached only if the script before it did
    // not throw.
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
