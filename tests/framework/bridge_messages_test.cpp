// The bridge's messages as native reads them: every call of a message with an id gets exactly one
// well-formed answer whatever the rest of the message holds, and a long string argument travels
// beside the JSON text, read by every reader of the kit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "window_impl.hpp"

using namespace weft_test;

namespace {

// The text of the last call of `long`, as the command read it.
std::string last_long_text;

bool handler(weft::Request&& req) {
    if (req.name == "echo") {
        auto v = weft::arg_json(req, "v");
        if (!v) return req.resolver.reject(v.error()), true;
        req.resolver.resolve(*v);
        return true;
    }
    if (req.name == "long") {
        // The same argument through each reader, and whether it came beside the JSON text.
        auto text = weft::arg_long_string(req, "data");
        auto copy = weft::arg_string(req, "data");
        auto json = weft::arg_json(req, "data");
        auto tag = weft::arg_u32(req, "tag");
        if (!text || !copy || !json || !tag) return req.resolver.reject(!text ? text.error() : !copy ? copy.error() : !json ? json.error() : tag.error()), true;
        const bool same = *copy == text->text && json->is_string() && json->get<std::string>() == *copy;
        last_long_text.assign(text->text);
        req.resolver.resolve(weft::Json{{"beside", req.long_arg != nullptr},
                                        {"size", text->text.size()},
                                        {"same", same},
                                        {"tag", *tag},
                                        {"tail", std::string(text->text.substr(text->text.size() - 4))}});
        return true;
    }
    if (req.name == "long_opt") {
        // A reader of another type names the long value's type, as it would for a JSON string.
        auto b = weft::arg_bool(req, "data");
        if (!b) return req.resolver.reject(b.error().substr(0, 80)), true;
        req.resolver.resolve(*b);
        return true;
    }
    return false;
}

const std::vector<std::string> commands = {"echo", "long", "long_opt"};

weft::WindowSpec main_spec(const std::string& page) {
    weft::WindowSpec spec;
    spec.label = "main";
    spec.url = weft::app_url(page);
    return spec;
}

}  // namespace

TEST(BridgeMessages, EveryCallWithAnIdGetsOneWellFormedAnswer) {
    Reports reports;
    const std::string page = report_script() + "<script>weft.core.invoke('echo', {v: 1}).then((v) => report('ready', v));</script>";
    auto ctx = make_context({{"/raw.html", page}}, reports, commands);
    run_app(std::move(ctx), handler, [&](weft::App& app) {
        auto win = app.build_window(main_spec("raw.html"));
        ASSERT_TRUE(win.has_value());
        ASSERT_EQ(reports.first("ready"), "1");
        const std::string key = document_key(*win);
        ASSERT_EQ(key.size(), 32u);
        // Entries as a raw sender could write them (JS source of each entry's text), with the
        // answer each must get; entries whose id is no number get none.
        struct Entry {
            std::string source;
            std::string answer;  // "" when the entry has no id to answer
        } table[] = {
            {R"('0007\n"echo"\n{"v":7}')", R"([7,1,7])"},
            {R"('000000000000000000000000000008\n"echo"\n{"v":8}')", R"([8,1,8])"},
            {R"('9\n"echo"')", R"([9,0,"invalid args for command `echo`: the arguments are missing"])"},
            {R"('10')", R"([10,0,"the command name is not a string"])"},
            {R"('11\n')", R"([11,0,"the command name is not a string"])"},
            {R"('12\n"ech\ud800o"\n{}')", R"([12,0,"Command ech\ufffdo not allowed by ACL"])"},
            {R"('13\n"echo"\n{"v":"a\ud800b"}')", R"([13,1,"a\ufffdb"])"},
            {R"('14\n"echo"\n{"v":"\\ud800"}')", R"([14,0,"invalid args for command `echo`: the arguments are not JSON"])"},
            {R"('15\n' + JSON.stringify('x'.repeat(257)) + '\n{}')", R"([15,0,"the command name is longer than 256 bytes"])"},
            {R"('16\n' + JSON.stringify('\u00e9'.repeat(129)) + '\n{}')", R"([16,0,"the command name is longer than 256 bytes"])"},
            {R"('17\n' + JSON.stringify('x'.repeat(1 << 20)) + '\n{}')", R"([17,0,"the command name is longer than 256 bytes"])"},
            {R"('18\n42\n{}')", R"([18,0,"the command name is not a string"])"},
            {R"('19\n"echo"\n{"v":19}\n')", R"([19,1,19])"},
            {R"('x\n"echo"\n{"v":0}')", ""},
            {R"('')", ""},
            {R"('-1\n"echo"\n{"v":0}')", ""},
            {R"('9007199254740992\n"echo"\n{"v":0}')", ""},
            {R"('9007199254740991\n"echo"\n{"v":"max"}')", R"([9007199254740991,1,"max"])"},
            {R"('20\n"echo"\n{"v":20}')", R"([20,1,20])"},
        };
        std::string batch, expected;
        for (const auto& e : table) {
            batch += (batch.empty() ? "" : " + '\\x1e' + ") + e.source;
            if (!e.answer.empty()) expected += (expected.empty() ? "" : ",") + e.answer;
        }
        // Lone surrogates as the bridge's own half sends them: replaced, as a message with one would
        // reach native cut short there.
        const std::string reply = run_in_bridge_world(
            *win, "return await webkit.messageHandlers.weft.postMessage(('" + key + "\\n' + " + batch + ").toWellFormed());");
        ASSERT_TRUE(reply.starts_with("0\n")) << reply.substr(0, 200);
        auto answers = nlohmann::json::parse(reply.substr(2), nullptr, false);
        ASSERT_FALSE(answers.is_discarded()) << reply.substr(0, 400);
        EXPECT_EQ(answers, nlohmann::json::parse("[" + expected + "]"));

        // The long form, cut short at each line: answered, or (without an id) not.
        struct Long {
            std::string source, answer;
        } longs[] = {
            {R"('L21')", R"([[21,0,"the command name is not a string"]])"},
            {R"('L22\n"echo"')", R"([[22,0,"the command name is not a string"]])"},
            {R"('L23\n"echo"\n{}')", R"([[23,0,"invalid args for command `echo`: the arguments are missing"]])"},
            {R"('L24\n"echo"\n{}\n"v"\nbeside')", R"([[24,1,"beside"]])"},
            {R"('L25\n"echo"\n{}\n5\nbeside')", R"([[25,0,"invalid args for command `echo`: the command name is not a string"]])"},
            {R"('Lx\n"echo"\n{}\n"v"\nbeside')", R"([])"},
        };
        for (const auto& l : longs) {
            const std::string got = run_in_bridge_world(
                *win, "return await webkit.messageHandlers.weft.postMessage('" + key + "\\n' + " + l.source + ");");
            EXPECT_EQ(got, "0\n" + l.answer) << l.source;
        }
        // The head and the long text apart: the head ends at the key's line; only a long call comes so.
        struct Apart {
            std::string head, answer;
        } aparts[] = {
            {R"('L26\n"echo"\n{}\n"v"\n')", R"("0\n[[26,1,\"apart\"]]")"},
            {R"('L27\n"echo"\n{}\n"v"\nmore')", R"("0\n[[27,0,\"invalid args for command `echo`: the arguments are not JSON\"]]")"},
            {R"('28\n"echo"\n{"v":1}')", "null"},
            {R"('')", "null"},
        };
        for (const auto& a : aparts) {
            const std::string got = run_in_bridge_world(
                *win, "const r = await webkit.messageHandlers.weft.postMessage(['" + key + "\\n' + " + a.head +
                          ", 'apart']); return JSON.stringify(r === undefined ? null : r);");
            EXPECT_EQ(got, a.answer) << a.head;
        }
    });
}

TEST(BridgeMessages, LongStringArgumentTravelsBesideTheJsonText) {
    Reports reports;
    // Newlines, RS and non-ASCII text inside the long value; the calls before and after it keep
    // their order; a long value with a lone surrogate goes the JSON way, which refuses it.
    const std::string page = report_script() + R"(<script>
const long = ('ab\n\x1e\u00e9\u4e2d\ud83d\ude00'.repeat(20000)) + 'tail';
const order = [];
const note = (n) => (v) => { order.push(n); return v; };
Promise.all([
  weft.core.invoke('echo', { v: 'before' }).then(note('before')),
  weft.core.invoke('long', { tag: 7, data: long }).then(note('long')),
  weft.core.invoke('echo', { v: 'after' }).then(note('after')),
  weft.core.invoke('echo', { v: long }).then((v) => v === long),
  weft.core.invoke('long', { data: 'x'.repeat(70000) + '\ud800', tag: 1 }).catch((e) => 'err:' + e),
  weft.core.invoke('long_opt', { data: 'y'.repeat(70000) }).catch((e) => 'err:' + e),
  weft.event.emit('big', 'z'.repeat(70000)),
]).then((v) => report('long', JSON.stringify({ v, order })), (e) => report('long', 'err:' + e));
</script>)";
    auto ctx = make_context({{"/long.html", page}}, reports, {"echo", "long", "long_opt", "plugin:event|emit"});
    run_app(std::move(ctx), handler, [&](weft::App& app) {
        ASSERT_TRUE(app.build_window(main_spec("long.html")).has_value());
        auto got = nlohmann::json::parse(reports.first("long"), nullptr, false);
        ASSERT_TRUE(got.is_object()) << reports.first("long").substr(0, 300);
        const std::string long_utf8_size = std::to_string(20000 * (2 + 1 + 1 + 2 + 3 + 4) + 4);
        EXPECT_EQ(got["v"], nlohmann::json::parse(R"(["before",
            {"beside":true,"same":true,"size":)" + long_utf8_size + R"(,"tag":7,"tail":"tail"},
            "after", true,
            "err:invalid args for command `long`: the arguments are not JSON",
            "err:invalid args `data` for command `long_opt`: invalid type: string \"yyyyyyyyyyyyyy",
            null])"));
        EXPECT_EQ(got["order"], nlohmann::json::parse(R"(["before","long","after"])"));
        // Byte for byte the value's UTF-8 (the call with the lone surrogate never reached the command).
        std::string expected;
        for (int i = 0; i < 20000; i++) expected += "ab\n\x1e\u00e9\u4e2d\U0001F600";
        expected += "tail";
        EXPECT_TRUE(last_long_text == expected) << last_long_text.size() << " bytes, " << expected.size() << " expected";
    });
}

TEST(BridgeMessages, FloodOfLongCommandNamesLeavesTheLoopRunning) {
    Reports reports;
    // Round after round, 200 calls in one turn, each with its own 1 MiB command name; then a call
    // that must still answer.
    const std::string page = report_script() + R"(<script>
const base = 'n'.repeat(1 << 20);
let refused = 0, other = '';
const round = (r) => {
  const calls = [];
  for (let i = 0; i < 200; i++)
    calls.push(weft.core.invoke(base + r + '-' + i, {}).then(() => { other = 'resolved'; },
      (e) => { if (e === 'the command name is longer than 256 bytes') refused++; else other = String(e).slice(0, 80); }));
  return Promise.all(calls);
};
report('start', 'loaded');
setTimeout(async () => {
  for (let r = 0; r < 20; r++) {
    await round(r);
    await new Promise((ok) => setTimeout(ok, 0));
  }
  const after = await weft.core.invoke('echo', { v: 'after' });
  report('flood', JSON.stringify({ refused, other, after }));
}, 300);
</script>)";
    auto ctx = make_context({{"/flood.html", page}}, reports, commands);
    run_app(std::move(ctx), handler, [&](weft::App& app) {
        // The event loop's longest gap between ticks of a 5 ms timer while the flood runs.
        struct Gap {
            gint64 last = 0, longest = 0;
            bool stop = false;
        };
        auto gap = std::make_shared<Gap>();
        ASSERT_TRUE(weft::run_on_main([gap] {
                        gap->last = g_get_monotonic_time();
                        auto* keep = new std::shared_ptr<Gap>(gap);
                        g_timeout_add_full(G_PRIORITY_DEFAULT, 5, [](gpointer data) -> gboolean {
                            auto& g = **static_cast<std::shared_ptr<Gap>*>(data);
                            const gint64 now = g_get_monotonic_time();
                            g.longest = std::max(g.longest, now - g.last);
                            g.last = now;
                            return g.stop ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
                        }, keep, [](gpointer data) { delete static_cast<std::shared_ptr<Gap>*>(data); });
                    }).has_value());
        ASSERT_TRUE(app.build_window(main_spec("flood.html")).has_value());
        ASSERT_EQ(reports.first("start"), "loaded");
        (void)weft::run_on_main([&] {
            gap->longest = 0;  // from here on: the flood
            gap->last = g_get_monotonic_time();
        });
        EXPECT_EQ(reports.wait("flood", 1, std::chrono::seconds(120)),
                  std::vector<std::string>{R"({"refused":4000,"other":"","after":"after"})"});
        gint64 longest = 0;
        (void)weft::run_on_main([&] {
            gap->stop = true;
            longest = gap->longest;
        });
        std::printf("longest gap of the event loop during the flood: %.1f ms\n", double(longest) / 1000.0);
        RecordProperty("longest_gap_us", std::to_string(longest));
        EXPECT_LT(longest, 1000000);  // a generous bound: the figure is what the benchmark reports
    });
}
