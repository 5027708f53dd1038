// The arm kit: how a command arm reads its arguments and answers, on the calling thread, in a
// worker task, on its group's serial lane or through a blocking job.
//
//   weft::serve(req, weft::key<std::string>("text"), weft::opt<float>("rate"), body);
//
// reads the fields in the order written, stops at the first missing or wrong one with the
// framework's text, then calls body(values...) and answers with what it returns: a Result<T> or
// Status (Err rejects with its text), a JSON value, JsonText, or nothing (null).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "weft/invoke.hpp"

namespace weft {

// --- Fields ------------------------------------------------------------------------------------

// A JSON argument read by its key; Key<std::optional<T>> makes the key optional (missing or null
// reads as absent).
template <class T>
struct Key {
    std::string_view name;
};
template <class T>
constexpr Key<T> key(std::string_view name) {
    return {name};
}
template <class T>
constexpr Key<std::optional<T>> opt(std::string_view name) {
    return {name};
}

// The calling webview window.
struct CallerField {};
inline constexpr CallerField caller{};

// The application handle.
struct AppField {};
inline constexpr AppField app_handle{};

// The call's resolver, for a body that answers later (it then returns Deferred).
struct ResolverField {};
inline constexpr ResolverField resolver{};
struct Deferred {};

// A registered state, named in its refusal by its parameter ("state", "slot").
template <class T>
struct StateField {
    std::string_view param;
};
template <class T>
constexpr StateField<T> state(std::string_view param = "state") {
    return {param};
}

namespace detail {

template <class T>
struct KeyReader;
#define WEFT_KEY_READER(T, fn)                                                               \
    template <>                                                                              \
    struct KeyReader<T> {                                                                    \
        static Result<T> read(const Request& r, std::string_view k) { return fn(r, k); }     \
    }
WEFT_KEY_READER(std::string, arg_string);
WEFT_KEY_READER(std::optional<std::string>, arg_opt_string);
WEFT_KEY_READER(std::vector<std::string>, arg_string_list);
WEFT_KEY_READER(bool, arg_bool);
WEFT_KEY_READER(std::optional<bool>, arg_opt_bool);
WEFT_KEY_READER(std::uint16_t, arg_u16);
WEFT_KEY_READER(std::optional<std::uint16_t>, arg_opt_u16);
WEFT_KEY_READER(std::uint32_t, arg_u32);
WEFT_KEY_READER(std::optional<std::uint32_t>, arg_opt_u32);
WEFT_KEY_READER(std::uint64_t, arg_u64);
WEFT_KEY_READER(std::optional<std::uint64_t>, arg_opt_u64);
WEFT_KEY_READER(double, arg_f64);
WEFT_KEY_READER(std::optional<double>, arg_opt_f64);
WEFT_KEY_READER(std::optional<float>, arg_opt_f32);
WEFT_KEY_READER(Json, arg_json);
WEFT_KEY_READER(LongText, arg_long_string);
#undef WEFT_KEY_READER

template <class T>
Result<T> read_field(const Request& req, const Key<T>& f) {
    return KeyReader<T>::read(req, f.name);
}
inline Result<WebviewWindow> read_field(const Request& req, CallerField) { return arg_caller_window(req); }
inline Result<App> read_field(const Request& req, AppField) { return req.app; }
inline Result<Resolver> read_field(const Request& req, ResolverField) { return req.resolver; }
template <class T>
Result<std::shared_ptr<T>> read_field(const Request& req, const StateField<T>& f) {
    return arg_state<T>(req, f.param);
}

template <class F>
using field_value_t = std::decay_t<decltype(*read_field(std::declval<const Request&>(), std::declval<const F&>()))>;

template <std::size_t I, class Tuple, class... F>
bool read_into(const Request& req, Tuple& out, std::string& error, const std::tuple<F...>& fields) {
    if constexpr (I == sizeof...(F)) {
        return true;
    } else {
        auto value = read_field(req, std::get<I>(fields));
        if (!value) {
            error = std::move(value).error();
            return false;
        }
        std::get<I>(out) = std::move(*value);
        return read_into<I + 1>(req, out, error, fields);
    }
}

// Calls body with the values; a void body answers null, a Deferred one answers later itself.
template <class Body, class Tuple>
void run_and_answer(const Request& req, Body& body, Tuple& values);

}  // namespace detail

namespace detail {

template <class V>
void resolve_value(const Resolver& resolver, V&& v) {
    if constexpr (std::is_same_v<std::decay_t<V>, JsonText>)
        resolver.resolve_text(std::move(v.text));
    else
        resolver.resolve(Json(std::forward<V>(v)));
}

}  // namespace detail

// Turns a body's outcome into the call's one answer: Status or Result<T> (Err rejects with its
// text), a value convertible to JSON, or JsonText (sent as written).
template <class R>
void answer_with(const Resolver& resolver, R&& r) {
    using V = std::decay_t<R>;
    if constexpr (std::is_same_v<V, Status>) {
        if (r)
            resolver.resolve(nullptr);
        else
            resolver.reject(r.error());
    } else if constexpr (requires { r.has_value(); r.error(); *r; }) {
        if (r)
            detail::resolve_value(resolver, std::move(*r));
        else
            resolver.reject(r.error());
    } else {
        detail::resolve_value(resolver, std::forward<R>(r));
    }
}

namespace detail {

template <class Body, class Tuple>
void run_and_answer(const Request& req, Body& body, Tuple& values) {
    using R = decltype(std::apply(body, std::move(values)));
    if constexpr (std::is_void_v<R>) {
        std::apply(body, std::move(values));
        req.resolver.resolve(nullptr);
    } else if constexpr (std::is_same_v<R, Deferred>) {
        std::apply(body, std::move(values));
    } else {
        answer_with(req.resolver, std::apply(body, std::move(values)));
    }
}

template <class... A, std::size_t... I>
auto split_fields(std::tuple<A...>& all, std::index_sequence<I...>) {
    return std::make_tuple(std::get<I>(all)...);
}

}  // namespace detail

// Reads the fields in order; stops at the first failure with its text.
template <class... F>
Result<std::tuple<detail::field_value_t<F>...>> read_args(const Request& req, const F&... fields) {
    std::tuple<detail::field_value_t<F>...> out;
    std::string error;
    if (!detail::read_into<0>(req, out, error, std::forward_as_tuple(fields...))) return fail(std::move(error));
    return out;
}

// Sync arm: reads the fields, runs the body on this thread, answers once. The last argument is the
// body; the ones before it are fields.
template <class... A>
void serve(const Request& req, A&&... fields_then_body) {
    auto all = std::forward_as_tuple(fields_then_body...);
    auto& body = std::get<sizeof...(A) - 1>(all);
    auto fields = detail::split_fields(all, std::make_index_sequence<sizeof...(A) - 1>{});
    auto values = std::apply([&](const auto&... f) { return read_args(req, f...); }, fields);
    if (!values) return req.resolver.reject(values.error());
    detail::run_and_answer(req, body, *values);
}

// Spawned arm: moves the request into a worker task, which reads, runs the body and answers.
// A runtime that takes no more work (shut down) answers `refused` at once.
template <class... A>
void spawn_or(Request&& request, std::string_view refused, A... fields_then_body) {
    auto req = std::make_shared<Request>(std::move(request));
    Runtime& runtime = req->app.runtime();
    const bool taken = runtime.spawn([req, all = std::make_tuple(std::move(fields_then_body)...)]() mutable {
        std::apply([&](auto&... a) { serve(*req, a...); }, all);
    });
    if (!taken) req->resolver.reject(refused);
}

inline constexpr std::string_view runtime_down_text = "command was not answered: the runtime is shut down";

template <class... A>
void spawn(Request&& request, A... fields_then_body) {
    spawn_or(std::move(request), runtime_down_text, std::move(fields_then_body)...);
}

// Lane arm, for a body that may take long (walks a tree, reads or writes large files, waits for an
// outside program): moves the request onto the group's serial lane `lane`, off the event-loop
// thread, where it reads the fields, runs the body and answers exactly as `serve` does. The
// commands of one lane run one at a time in the order they arrived.
template <class... A>
void serve_on_lane(Request&& request, std::string_view lane, A... fields_then_body) {
    auto req = std::make_shared<Request>(std::move(request));
    Runtime& runtime = req->app.runtime();
    const bool taken = runtime.spawn_on_lane(lane, [req, all = std::make_tuple(std::move(fields_then_body)...)]() mutable {
        std::apply([&](auto&... a) { serve(*req, a...); }, all);
    });
    if (!taken) req->resolver.reject(runtime_down_text);
}

// A blocking job for an arm that already runs in a task: `job()` runs on the blocking pool, then
// `finish(std::optional<R>)` on a worker, with nothing when the job threw. A job the pool cannot take
// (shut down, no thread) makes `finish` run at once on this thread with nothing, so the request is
// still answered exactly once.
template <class R, class Job, class Finish>
void run_blocking(Runtime& runtime, Job job, Finish finish) {
    auto shared_finish = std::make_shared<Finish>(std::move(finish));
    const bool taken = runtime.spawn_blocking<R>(std::function<R()>(std::move(job)),
                                                 [shared_finish](std::optional<R> r) { (*shared_finish)(std::move(r)); });
    if (!taken) (*shared_finish)(std::nullopt);
}

}  // namespace weft
