/*
 * Checks how command arguments are read out of a request and which text comes back when that
 * fails. Each reader takes the request and a key and returns a typed value or an error. The
 * helpers turn either outcome into one string and give all readers one signature, so a single
 * table can drive them. The other tests cover numbers built in code, payloads of raw bytes and the
 * fixed texts of the framework.
 */
#include <gtest/gtest.h>

#include <functional>

#include <weft/invoke.hpp>

using weft::Json;
using weft::Request;

namespace {

// "ok:<value as JSON>" or "err:<text>", so one table can hold every reader.
template <class T>
std::string show(const weft::Result<T>& r) {
    // Tested first, because the value may be read only on success.
    if (!r) return "err:" + r.error();
    // Chosen at compile time: a result whose value has has_value() comes from an optional reader.
    // An empty one shows as "ok:none", which keeps it apart from the "ok:null" of arg_json, where
    // null is a real value.
    if constexpr (requires { r->has_value(); }) {
        if (!r->has_value()) return "ok:none";
        // The first star opens the result, the second the optional inside it. Going through JSON
        // keeps the type visible: a string shows its quotes, and 5 read as a floating point number
        // shows as 5.0.
        return "ok:" + Json(**r).dump();
    } else {
        return "ok:" + Json(*r).dump();
    }
}

using Reader = std::function<std::string(const Request&, std::string_view)>;

// The readers return different types, so the text is made inside the lambda; after that they all
// fit the one Reader type.
template <class F>
Reader reader(F f) {
    return [f](const Request& r, std::string_view key) { return show(f(r, key)); };
}

// The variant lets the same helper build a JSON request or a raw bytes request.
Request request(const char* name, std::variant<Json, weft::Bytes> payload) {
    Request r;
    r.name = name;
    r.payload = std::move(payload);
    return r;
}

// The start of every error in the table, for key k and command cmd; the rows add only the reason.
const std::string prefix = "err:invalid args `k` for command `cmd`: ";

}  // namespace

// A required key that is absent, or a payload that is not an object, gives the "missing required
// key" text, while optional readers give none for an absent key or null. A wrong kind is an
// "invalid type", but an integer out of range is an "invalid value". For arg_u16, 65535 passes,
// 70000 is an invalid value, and 5.0 is an invalid type although it is whole. The other way round
// is allowed: arg_f64 takes the integer 5.
TEST(ArgReaders, Table) {
    struct Case {
        Reader read;
        const char* payload;  // JSON text; key "k"
        std::string want;
    } cases[] = {
        {reader(weft::arg_string), R"({"k":"/tmp"})", R"(ok:"/tmp")"},
        {reader(weft::arg_string), R"({"k":5})", prefix + "invalid type: integer `5`, expected a string"},
        {reader(weft::arg_string), R"({"k":-5})", prefix + "invalid type: integer `-5`, expected a string"},
        {reader(weft::arg_string), R"({"k":null})", prefix + "invalid type: null, expected a string"},
        {reader(weft::arg_string), R"({"k":{}})", prefix + "invalid type: map, expected a string"},
        {reader(weft::arg_string), R"({"other":"x"})", prefix + "command cmd missing required key k"},
        {reader(weft::arg_string), R"(["k"])", prefix + "command cmd missing required key k"},
        {reader(weft::arg_string), R"("k")", prefix + "command cmd missing required key k"},
        {reader(weft::arg_opt_string), R"({"k":null})", "ok:none"},
        {reader(weft::arg_opt_string), R"({})", "ok:none"},
        {reader(weft::arg_opt_string), R"({"k":"fa"})", R"(ok:"fa")"},
        {reader(weft::arg_opt_string), R"({"k":true})", prefix + "invalid type: boolean `true`, expected a string"},
        {reader(weft::arg_string_list), R"({"k":["a","b"]})", R"(ok:["a","b"])"},
        {reader(weft::arg_string_list), R"({"k":[]})", "ok:[]"},
        {reader(weft::arg_string_list), R"({"k":"a"})", prefix + "invalid type: string \"a\", expected a sequence"},
        {reader(weft::arg_string_list), R"({"k":["a",1]})", prefix + "invalid type: integer `1`, expected a string"},
        {reader(weft::arg_bool), R"({"k":false})", "ok:false"},
        {reader(weft::arg_bool), R"({"k":"yes"})", prefix + "invalid type: string \"yes\", expected a boolean"},
        {reader(weft::arg_bool), R"({"k":1})", prefix + "invalid type: integer `1`, expected a boolean"},
        {reader(weft::arg_opt_bool), R"({"k":null})", "ok:none"},
        {reader(weft::arg_opt_bool), R"({"k":true})", "ok:true"},
        {reader(weft::arg_u16), R"({"k":65535})", "ok:65535"},
        {reader(weft::arg_u16), R"({"k":0})", "ok:0"},
        {reader(weft::arg_u16), R"({"k":70000})", prefix + "invalid value: integer `70000`, expected u16"},
        {reader(weft::arg_u16), R"({"k":-1})", prefix + "invalid value: integer `-1`, expected u16"},
        {reader(weft::arg_u16), R"({"k":5.0})", prefix + "invalid type: floating point `5.0`, expected u16"},
        {reader(weft::arg_u16), R"({"k":"5"})", prefix + "invalid type: string \"5\", expected u16"},
        {reader(weft::arg_opt_u16), R"({"k":null})", "ok:none"},
        {reader(weft::arg_opt_u16), R"({"k":80})", "ok:80"},
        {reader(weft::arg_opt_u16), R"({"k":65536})", prefix + "invalid value: integer `65536`, expected u16"},
        {reader(weft::arg_u32), R"({"k":4294967295})", "ok:4294967295"},
        {reader(weft::arg_u32), R"({"k":4294967296})", prefix + "invalid value: integer `4294967296`, expected u32"},
        {reader(weft::arg_opt_u32), R"({})", "ok:none"},
        {reader(weft::arg_opt_u32), R"({"k":1.5})", prefix + "invalid type: floating point `1.5`, expected u32"},
        {reader(weft::arg_u64), R"({"k":18446744073709551615})", "ok:18446744073709551615"},
        {reader(weft::arg_u64), R"({"k":-3})", prefix + "invalid value: integer `-3`, expected u64"},
        {reader(weft::arg_opt_u64), R"({"k":7})", "ok:7"},
        {reader(weft::arg_f64), R"({"k":5})", "ok:5.0"},
        {reader(weft::arg_f64), R"({"k":-2.5})", "ok:-2.5"},
        {reader(weft::arg_f64), R"({"k":"x"})", prefix + "invalid type: string \"x\", expected f64"},
        {reader(weft::arg_opt_f64), R"({"k":null})", "ok:none"},
        {reader(weft::arg_opt_f32), R"({"k":1.5})", "ok:1.5"},
        {reader(weft::arg_opt_f32), R"({"k":2})", "ok:2.0"},
        {reader(weft::arg_opt_f32), R"({"k":[]})", prefix + "invalid type: sequence, expected f32"},
        {reader(weft::arg_json), R"({"k":{"a":[1]}})", R"(ok:{"a":[1]})"},
        {reader(weft::arg_json), R"({"k":null})", "ok:null"},
        {reader(weft::arg_json), R"({})", prefix + "command cmd missing required key k"},
    };
    for (const auto& c : cases) {
        // The payload must be valid JSON, since parse throws otherwise; the rows vary only its
        // shape and types.
        auto req = request("cmd", Json::parse(c.payload));
        EXPECT_EQ(c.read(req, "k"), c.want) << c.payload;
    }
}

// Parsed text stores 5 as an unsigned number, while an int given in code is stored as signed. Both
// must read alike, so a reader that looked only at the unsigned kind would pass the table and fail
// here.
TEST(ArgReaders, NumbersBuiltInCodeReadAlike) {
    auto req = request("cmd", Json{{"k", 5}, {"n", -5}});
    EXPECT_EQ(show(weft::arg_u16(req, "k")), "ok:5");
    EXPECT_EQ(show(weft::arg_u16(req, "n")), "err:invalid args `n` for command `cmd`: invalid value: integer `-5`, expected u16");
}

// A bytes payload has no keys at all, so it is reported as an error of its own and not as a
// missing key.
TEST(ArgReaders, BytesPayloadFailsEveryKeyedReader) {
    auto req = request("tavro_update_chunk", weft::Bytes{1, 2, 3});
    const std::string want =
        "err:invalid args `data` for command `tavro_update_chunk`: command tavro_update_chunk expected a value "
        "for key data but the IPC call used a bytes payload";
    EXPECT_EQ(show(weft::arg_string(req, "data")), want);
    // An optional reader must not answer none here, which would hide that the whole payload has
    // the wrong form.
    EXPECT_EQ(show(weft::arg_opt_string(req, "data")), want);  // optional forms too
    EXPECT_EQ(show(weft::arg_opt_u16(req, "data")), want);
    EXPECT_EQ(show(weft::arg_json(req, "data")), want);
}

// The request helper sets no calling window, so asking for one has to fail with a text and not
// hand out an empty window. The remaining texts are compared whole, down to the backquotes.
TEST(ArgReaders, CallerWindowAndFrameworkTexts) {
    auto req = request("tavro_signin_state", Json::object());
    auto w = weft::arg_caller_window(req);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error(), "invalid args `window` for command `tavro_signin_state`: the caller is not a webview window");
    EXPECT_EQ(weft::state_not_managed_text("slot", "tavro_update_chunk"),
              "state not managed for field `slot` on command `tavro_update_chunk`. You must call `.manage()` before "
              "using this command");
    EXPECT_EQ(weft::not_found_text("tulk_devtools"), "Command tulk_devtools not found");
    EXPECT_EQ(weft::invalid_args_text("path", "fm_list", "why"), "invalid args `path` for command `fm_list`: why");
}
