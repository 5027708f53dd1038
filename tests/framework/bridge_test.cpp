// The command bridge end to end: a real page calls commands and gets exactly the framework's answers.
#include <gtest/gtest.h>

#include <glib.h>

#include <thread>

#include "fixture.hpp"

using namespace weft_test;

namespace {

// A page that runs `calls` (an array of [name, command, args]) and reports each outcome.
std::string caller_page(const std::string& calls) {
    // `calls` is pasted in as JavaScript source, so the page's own parser decodes its escapes. The
    // loop starts every call without awaiting the one before, so reports may arrive in any order
    // and tests look them up by name. A rejection that isn't a string reports 'not a string', so
    // each exact `err:` expectation also proves the error reached the page as plain text.
    return report_script() + R"(<script>
const calls = )" + calls + R"(;
for (const [name, cmd, args] of calls) {
  weft.core.invoke(cmd, args).then(v => report(name, 'ok:' + JSON.stringify(v)),
                                   e => report(name, 'err:' + (typeof e === 'string' ? e : 'not a string')));
}
</script>)";
}

// True claims the command, whether it is answered already or will be later. False leaves the
// request untouched, and the page then gets "Command unhandled not found".
bool handler(weft::Request&& req) {
    if (req.name == "echo") {
        // A missing or unreadable `v` becomes the rejection text. With args `{}` the page sees
        // "command echo missing required key v".
        auto v = weft::arg_json(req, "v");
        weft::answer(req, v ? weft::Result<weft::Json>(*v) : weft::Result<weft::Json>(weft::fail(v.error())));
        return true;
    }
    if (req.name == "fail") {
        // Angle brackets and quotes show that an error text arrives exactly as written, neither
        // escaped nor wrapped in JSON.
        req.resolver.reject("fail: <this exact text> \"quoted\"");
        return true;
    }
    if (req.name == "spawned") {
        // Bound before the request moves into the closure, so nothing reads `req` afterwards.
        auto& rt = req.app.runtime();
        // The closure owns the request, which keeps its resolver alive until the task answers,
        // normally after this handler has returned.
        rt.spawn([req = std::move(req)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            req.resolver.resolve(weft::Json{{"from", "worker"}});
        });
        return true;
    }
    if (req.name == "caller") {
        // Both values come from the request, not from the arguments; the page sends `{}`.
        req.resolver.resolve(weft::Json{{"label", req.caller.label()}, {"url", req.caller_url}});
        return true;
    }
    return false;
}

// "unhandled" is granted although `handler` has no branch for it, so it passes the permission
// check and shows the answer for an unclaimed command. "not_granted" is left out, so that call
// ends at the check instead.
const std::vector<std::string> commands = {"echo", "fail", "spawned", "caller", "unhandled"};

}  // namespace

TEST(Bridge, GrantedLocalPageGetsEachAnswer) {
    Reports reports;
    const std::string page = caller_page(R"([
      ["echo", "echo", {"v": {"b": [1, "two", null], "a": "\u05d0"}}],
      ["fail", "fail", {}],
      ["spawned", "spawned", {}],
      ["caller", "caller", {}],
      ["missing", "echo", {}],
      ["unhandled", "unhandled", {}],
      ["ungranted", "not_granted", {}],
      ["builtin", "plugin:app|name", {}],
      ["builtin_refused", "plugin:window|close", {}],
      ["unsupported", "plugin:window|activity_name", {}],
      ["case", "ECHO", {"v": 1}]
    ])");
    auto ctx = make_context({{"/calls.html", page}}, reports, commands);
    run_app(std::move(ctx), handler, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "main";
        spec.url = weft::app_url("calls.html");
        // A failed ASSERT returns from this lambda only, which skips the waits below for reports
        // that could not come.
        ASSERT_TRUE(app.build_window(spec).has_value());
        // The page sent `b` before `a`, and JSON.stringify keeps the order it is given, so the
        // sorted keys come from the framework's side.
        EXPECT_EQ(reports.first("echo"), R"(ok:{"a":"א","b":[1,"two",null]})");
        EXPECT_EQ(reports.first("fail"), "err:fail: <this exact text> \"quoted\"");
        EXPECT_EQ(reports.first("spawned"), R"(ok:{"from":"worker"})");
        EXPECT_EQ(reports.first("caller"), R"(ok:{"label":"main","url":"weft://localhost/calls.html"})");
        EXPECT_EQ(reports.first("missing"), "err:invalid args `v` for command `echo`: command echo missing required key v");
        EXPECT_EQ(reports.first("unhandled"), "err:Command unhandled not found");
        EXPECT_EQ(reports.first("ungranted"), "err:Command not_granted not allowed by ACL");
        EXPECT_EQ(reports.first("builtin"), "ok:\"Weft-test\"");
        EXPECT_EQ(reports.first("builtin_refused"), "err:Command plugin:window|close not allowed by ACL");
        // This call passes the permission check and fails later, unlike `plugin:window|close`
        // above, which is refused outright.
        EXPECT_EQ(reports.first("unsupported"), "err:plugin:window|activity_name is not supported on this platform");
        // Command names match by case: "echo" is granted and the arguments are valid, so only the
        // spelling can cause the refusal.
        EXPECT_EQ(reports.first("case"), "err:Command ECHO not allowed by ACL");
    });
}

TEST(Bridge, UngrantedWindowIsRefusedEveryCommand) {
    Reports reports;
    const std::string page = caller_page(R"([["echo", "echo", {"v": 1}], ["name", "plugin:app|name", {}],
      ["listen", "plugin:event|listen", {"event": "tick", "handler": 1}]])");
    // The command list is the same as for the granted page, so the refusals below come from the
    // window's label alone.
    auto ctx = make_context({{"/calls.html", page}}, reports, commands);
    run_app(std::move(ctx), handler, [&](weft::App& app) {
        weft::WindowSpec spec;
        spec.label = "granted";  // "granted-*" needs the dash
        spec.url = weft::app_url("calls.html");
        ASSERT_TRUE(app.build_window(spec).has_value());
        EXPECT_EQ(reports.first("echo"), "err:Command echo not allowed by ACL");
        EXPECT_EQ(reports.first("name"), "err:Command plugin:app|name not allowed by ACL");
        EXPECT_EQ(reports.first("listen"), "err:Command plugin:event|listen not allowed by ACL");
    });
}

TEST(Bridge, BuiltInPluginsAnswer) {
    Reports reports;
    const std::string page = caller_page(R"([
      ["version", "plugin:app|version", {}],
      ["identifier", "plugin:app|identifier", {}],
      ["weft_version", "plugin:app|weft_version", {}],
      ["join", "plugin:path|join", {"paths": ["/a/b", "../c", "d.txt"]}],
      ["dirname", "plugin:path|dirname", {"path": "/a/b/c.txt"}],
      ["basename", "plugin:path|basename", {"path": "/a/b/c.txt", "ext": ".txt"}],
      ["extname", "plugin:path|extname", {"path": "/a/b/c.tar.gz"}],
      ["normalize", "plugin:path|normalize", {"path": "/a/./b//c/../d/"}],
      ["is_absolute", "plugin:path|is_absolute", {"path": "a/b"}],
      ["app_data", "plugin:path|resolve_directory", {"directory": "appData", "path": "x"}],
      ["no_dir", "plugin:path|resolve_directory", {"directory": "nowhere"}],
      ["bad_args", "plugin:path|join", {"paths": "not a list"}],
      ["title_other", "plugin:window|title", {"label": "granted-other"}],
      ["title_none", "plugin:window|title", {"label": "nobody"}],
      ["size", "plugin:window|inner_size", {}],
      ["windows", "plugin:window|get_all_windows", {}],
      ["webviews", "plugin:webview|get_all_webviews", {}]
    ])");
    auto ctx = make_context({{"/calls.html", page}, {"/other.html", "other"}}, reports, commands);
    run_app(std::move(ctx), handler, [&](weft::App& app) {
        weft::WindowSpec other;
        other.label = "granted-other";
        other.title = "Other & <title>";
        other.url = weft::app_url("other.html");
        // This window must exist before the calling page loads, because that page asks for its
        // title and for the window list as soon as its script runs.
        ASSERT_TRUE(app.build_window(other).has_value());
        weft::WindowSpec spec;
        spec.label = "main";
        spec.inner_size = {420, 300};
        spec.url = weft::app_url("calls.html");
        ASSERT_TRUE(app.build_window(spec).has_value());
        EXPECT_EQ(reports.first("version"), "ok:\"1.2.3\"");
        EXPECT_EQ(reports.first("identifier"), "ok:\"io.weft.test\"");
        EXPECT_EQ(reports.first("weft_version"), "ok:\"0.1.0\"");
        // "/a/b", "../c" and "d.txt" join to /a/b/../c/d.txt, and the ".." then removes "b".
        EXPECT_EQ(reports.first("join"), "ok:\"/a/c/d.txt\"");
        EXPECT_EQ(reports.first("dirname"), "ok:\"/a/b\"");
        EXPECT_EQ(reports.first("basename"), "ok:\"c\"");
        // Just the last extension counts, without its dot: c.tar.gz gives "gz".
        EXPECT_EQ(reports.first("extname"), "ok:\"gz\"");
        // "." and the empty segment drop out, "c/.." cancels, and the trailing slash goes.
        EXPECT_EQ(reports.first("normalize"), "ok:\"/a/b/d\"");
        EXPECT_EQ(reports.first("is_absolute"), "ok:false");
        // The base directory is asked of GLib at run time, so the expectation follows the
        // environment the test runs in.
        EXPECT_EQ(reports.first("app_data"), "ok:\"" + std::string(g_get_user_data_dir()) + "/io.weft.test/x\"");
        EXPECT_EQ(reports.first("no_dir"), "err:the folder `nowhere` is not known on this system");
        // `rfind(text, 0) == 0` tests for a prefix. The wording after "invalid type:" is left
        // open.
        EXPECT_EQ(reports.first("bad_args").rfind("err:invalid args `paths` for command `plugin:path|join`: invalid type:", 0), 0u);
        EXPECT_EQ(reports.first("title_other"), "ok:\"Other & <title>\"");
        EXPECT_EQ(reports.first("title_none"), "err:window not found");
        EXPECT_EQ(reports.first("size"), R"(ok:{"height":300,"width":420})");
        EXPECT_EQ(reports.first("windows"), R"(ok:["granted-other","main"])");
        EXPECT_EQ(reports.first("webviews"),
                  R"(ok:[{"label":"granted-other","windowLabel":"granted-other"},{"label":"main","windowLabel":"main"}])");
    });
}
