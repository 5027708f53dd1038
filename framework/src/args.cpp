// Argument readers: one keyed value of a command's JSON payload, or the invalid-arguments text.
#include <cstdint>
#include <limits>

#include "weft/invoke.hpp"

namespace weft {

namespace {

// How a JSON value is described in a type mismatch: "integer `5`", "string \"x\"", "null".
std::string describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
        case Json::value_t::string: return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

std::string wrong_type(const Json& v, std::string_view expected) {
    return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

// The value under `key`: a null pointer when the key is absent (or the payload is no object), the
// bytes-payload text when the payload is raw bytes.
Result<const Json*> lookup(const Request& req, std::string_view key) {
    if (std::holds_alternative<Bytes>(req.payload)) {
        std::string reason = "command ";
        reason.append(req.name).append(" expected a value for key ").append(key);
        reason.append(" but the IPC call used a bytes payload");
        return fail(invalid_args_text(key, req.name, reason));
    }
    if (req.long_arg && req.long_arg->key == key) return &req.long_arg->json();
    const Json& payload = std::get<Json>(req.payload);
    if (!payload.is_object()) return static_cast<const Json*>(nullptr);
    auto it = payload.find(key);
    if (it == payload.end()) return static_cast<const Json*>(nullptr);
    return &*it;
}

std::string missing(const Request& req, std::string_view key) {
    std::string reason = "command ";
    reason.append(req.name).append(" missing required key ").append(key);
    return invalid_args_text(key, req.name, reason);
}

// Converts one present JSON value to T, or answers the mismatch reason (without the prefix).
template <class T>
struct Convert;

template <>
struct Convert<std::string> {
    static Result<std::string> from(const Json& v) {
        if (!v.is_string()) return fail(wrong_type(v, "a string"));
        return v.get<std::string>();
    }
};

template <>
struct Convert<bool> {
    static Result<bool> from(const Json& v) {
        if (!v.is_boolean()) return fail(wrong_type(v, "a boolean"));
        return v.get<bool>();
    }
};

template <class U>
Result<U> to_unsigned(const Json& v, std::string_view name) {
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > std::numeric_limits<U>::max())
            return fail("invalid value: integer `" + v.dump() + "`, expected " + std::string(name));
        return static_cast<U>(n);
    }
    if (v.is_number_integer()) {  // signed storage: a negative number, or one built in code
        auto n = v.get<std::int64_t>();
        if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<U>::max())
            return fail("invalid value: integer `" + v.dump() + "`, expected " + std::string(name));
        return static_cast<U>(n);
    }
    return fail(wrong_type(v, name));
}

template <>
struct Convert<std::uint16_t> {
    static Result<std::uint16_t> from(const Json& v) { return to_unsigned<std::uint16_t>(v, "u16"); }
};
template <>
struct Convert<std::uint32_t> {
    static Result<std::uint32_t> from(const Json& v) { return to_unsigned<std::uint32_t>(v, "u32"); }
};
template <>
struct Convert<std::uint64_t> {
    static Result<std::uint64_t> from(const Json& v) { return to_unsigned<std::uint64_t>(v, "u64"); }
};

template <>
struct Convert<double> {
    static Result<double> from(const Json& v) {
        if (!v.is_number()) return fail(wrong_type(v, "f64"));
        return v.get<double>();
    }
};

template <>
struct Convert<float> {
    static Result<float> from(const Json& v) {
        if (!v.is_number()) return fail(wrong_type(v, "f32"));
        return static_cast<float>(v.get<double>());
    }
};

template <>
struct Convert<std::vector<std::string>> {
    static Result<std::vector<std::string>> from(const Json& v) {
        if (!v.is_array()) return fail(wrong_type(v, "a sequence"));
        std::vector<std::string> out;
        out.reserve(v.size());
        for (const auto& item : v) {
            if (!item.is_string()) return fail(wrong_type(item, "a string"));
            out.push_back(item.get<std::string>());
        }
        return out;
    }
};

template <class T>
Result<T> required_arg(const Request& req, std::string_view key) {
    auto found = lookup(req, key);
    if (!found) return fail(std::move(found).error());
    if (*found == nullptr) return fail(missing(req, key));
    auto r = Convert<T>::from(**found);
    if (!r) return fail(invalid_args_text(key, req.name, r.error()));
    return r;
}

template <class T>
Result<std::optional<T>> optional_arg(const Request& req, std::string_view key) {
    auto found = lookup(req, key);
    if (!found) return fail(std::move(found).error());
    if (*found == nullptr || (*found)->is_null()) return std::optional<T>{};
    auto r = Convert<T>::from(**found);
    if (!r) return fail(invalid_args_text(key, req.name, r.error()));
    return std::optional<T>(std::move(*r));
}

}  // namespace

Result<std::string> arg_string(const Request& req, std::string_view key) {
    if (req.long_arg && req.long_arg->key == key) return std::string(req.long_arg->value.text);
    return required_arg<std::string>(req, key);
}
Result<std::optional<std::string>> arg_opt_string(const Request& req, std::string_view key) {
    if (req.long_arg && req.long_arg->key == key) return std::optional<std::string>(std::string(req.long_arg->value.text));
    return optional_arg<std::string>(req, key);
}
Result<std::vector<std::string>> arg_string_list(const Request& req, std::string_view key) {
    return required_arg<std::vector<std::string>>(req, key);
}
Result<bool> arg_bool(const Request& req, std::string_view key) { return required_arg<bool>(req, key); }
Result<std::optional<bool>> arg_opt_bool(const Request& req, std::string_view key) {
    return optional_arg<bool>(req, key);
}
Result<std::uint16_t> arg_u16(const Request& req, std::string_view key) { return required_arg<std::uint16_t>(req, key); }
Result<std::optional<std::uint16_t>> arg_opt_u16(const Request& req, std::string_view key) {
    return optional_arg<std::uint16_t>(req, key);
}
Result<std::uint32_t> arg_u32(const Request& req, std::string_view key) { return required_arg<std::uint32_t>(req, key); }
Result<std::optional<std::uint32_t>> arg_opt_u32(const Request& req, std::string_view key) {
    return optional_arg<std::uint32_t>(req, key);
}
Result<std::uint64_t> arg_u64(const Request& req, std::string_view key) { return required_arg<std::uint64_t>(req, key); }
Result<std::optional<std::uint64_t>> arg_opt_u64(const Request& req, std::string_view key) {
    return optional_arg<std::uint64_t>(req, key);
}
Result<double> arg_f64(const Request& req, std::string_view key) { return required_arg<double>(req, key); }
Result<std::optional<double>> arg_opt_f64(const Request& req, std::string_view key) {
    return optional_arg<double>(req, key);
}
Result<std::optional<float>> arg_opt_f32(const Request& req, std::string_view key) {
    return optional_arg<float>(req, key);
}

Result<Json> arg_json(const Request& req, std::string_view key) {
    auto found = lookup(req, key);
    if (!found) return fail(std::move(found).error());
    if (*found == nullptr) return fail(missing(req, key));
    return **found;
}

Result<WebviewWindow> arg_caller_window(const Request& req) {
    if (!req.caller.valid()) return fail(invalid_args_text("window", req.name, "the caller is not a webview window"));
    return req.caller;
}

}  // namespace weft
