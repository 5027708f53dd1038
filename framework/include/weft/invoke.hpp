// A command call from a page, its one answer, and the argument readers with the framework's texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "weft/app.hpp"
#include "weft/result.hpp"
#include "weft/window.hpp"

namespace weft {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// An answer already written as JSON text (one valid JSON value), sent as it stands.
struct JsonText {
    std::string text;
};

// Delivers the one answer of a call. Copies share one slot: the first answer wins, later ones are
// ignored. Thread-safe; an answer given off the main thread is handed to the main thread.
// A resolver dropped without an answer rejects with "command was not answered".
class Resolver {
public:
    // Gets the json text of the value; called once, on the answering thread (the bridge's sink
    // does the hand-off to the main thread).
    using Sink = std::function<void(bool ok, std::string json)>;
    Resolver() = default;
    explicit Resolver(Sink sink);

    void resolve(const Json& value) const;
    void resolve_text(std::string json) const;  // `json` is one valid JSON value, sent as written
    void reject(std::string_view text) const;  // rejects with the text as a JSON string
    bool answered() const;

private:
    struct Slot;
    std::shared_ptr<Slot> slot_;
};

// A string argument's UTF-8 text without a copy of it: a view that `hold` keeps valid (the call's
// message, or a copy of a short JSON value) for as long as the value is kept.
struct LongText {
    std::string_view text;
    std::shared_ptr<const void> hold;
};

// A long string argument that the bridge carried beside the call's JSON arguments: the value of
// `key`, which the payload object does not hold. Every reader finds it under its key.
struct LongArg {
    std::string key;
    LongText value;
    const Json& json() const;  // the value as a JSON string, made on first use

private:
    mutable std::once_flag made_;
    mutable Json json_;
};

struct Request {
    std::string name;
    std::variant<Json, Bytes> payload;  // a JSON object of named arguments, or raw bytes
    WebviewWindow caller;               // the calling webview window (may be invalid in tests)
    std::string caller_url;             // its committed address at the time of the call
    App app;
    Resolver resolver;
    std::shared_ptr<const LongArg> long_arg;  // set for a call with a long string argument
};

// Answers the request from a Result: Ok resolves with the value, Err rejects with the text.
void answer(const Request& req, const Result<Json>& result);

// Argument readers. Each answers the value or the framework's invalid-arguments text:
//   invalid args `KEY` for command `CMD`: command CMD missing required key KEY
//   invalid args `KEY` for command `CMD`: invalid type: <found>, expected <wanted>
//   invalid args `KEY` for command `CMD`: command CMD expected a value for key KEY but the IPC call used a bytes payload
Result<std::string> arg_string(const Request& req, std::string_view key);
Result<std::optional<std::string>> arg_opt_string(const Request& req, std::string_view key);
Result<std::vector<std::string>> arg_string_list(const Request& req, std::string_view key);
Result<bool> arg_bool(const Request& req, std::string_view key);
Result<std::optional<bool>> arg_opt_bool(const Request& req, std::string_view key);
Result<std::uint16_t> arg_u16(const Request& req, std::string_view key);
Result<std::optional<std::uint16_t>> arg_opt_u16(const Request& req, std::string_view key);
Result<std::uint32_t> arg_u32(const Request& req, std::string_view key);
Result<std::optional<std::uint32_t>> arg_opt_u32(const Request& req, std::string_view key);
Result<std::uint64_t> arg_u64(const Request& req, std::string_view key);
Result<std::optional<std::uint64_t>> arg_opt_u64(const Request& req, std::string_view key);
Result<double> arg_f64(const Request& req, std::string_view key);
Result<std::optional<double>> arg_opt_f64(const Request& req, std::string_view key);
Result<std::optional<float>> arg_opt_f32(const Request& req, std::string_view key);
Result<Json> arg_json(const Request& req, std::string_view key);
// A string argument as text without a copy where the bridge carried it as a long argument (the same
// texts as arg_string otherwise).
Result<LongText> arg_long_string(const Request& req, std::string_view key);

// The calling webview window; fails with the framework's text when the caller is not a window.
Result<WebviewWindow> arg_caller_window(const Request& req);

// A registered state by type, read under `param` ("state", "slot"); fails with
//   state not managed for field `PARAM` on command `CMD`. You must call `.manage()` before using this command
template <class T>
Result<std::shared_ptr<T>> arg_state(const Request& req, std::string_view param);

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);
std::string state_not_managed_text(std::string_view param, std::string_view command);
std::string not_found_text(std::string_view command);

template <class T>
Result<std::shared_ptr<T>> arg_state(const Request& req, std::string_view param) {
    if (auto s = req.app.try_state<T>()) return s;
    return fail(state_not_managed_text(param, req.name));
}

}  // namespace weft
