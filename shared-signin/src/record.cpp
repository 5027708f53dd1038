/*
 * Turns the shared sign-in record into JSON text and back, and holds the rules for which records
 * are acceptable. Parsing runs in two stages: parse_record settles the shape and refuses repeated
 * keys, then from_parts checks the JSON types. Neither looks at the contents, so a parsed record
 * still has to pass is_valid_record before use. SharedRecord::make applies the same user id and
 * token rules up front and sets the version to 1, so what it returns passes that check.
 */
#include "shared_signin/record.hpp"

#include <chrono>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include <weft/json_text.hpp>

#include "shared_signin/text.hpp"

namespace tavro::shared_signin {
namespace {

bool is_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

using Json = nlohmann::json;

// A value outside 0 to 255 is refused before the cast; otherwise 257 would wrap to 1 and pass for
// the valid version. A float such as 1.0 is refused too.
std::optional<std::uint8_t> read_version(const Json& j) {
    if (j.is_number_unsigned() && j.get<std::uint64_t>() <= 255) return static_cast<std::uint8_t>(j.get<std::uint64_t>());
    // nlohmann also reports unsigned numbers as integers, so the second test keeps an oversized
    // unsigned value away from the signed read.
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        auto n = j.get<std::int64_t>();
        if (n >= 0 && n <= 255) return static_cast<std::uint8_t>(n);
    }
    return std::nullopt;
}

// Negative times are accepted; an unsigned value above the int64 maximum is refused, since the
// cast would turn it negative.
std::optional<std::int64_t> read_time(const Json& j) {
    if (j.is_number_unsigned()) {
        auto n = j.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (j.is_number_integer()) return j.get<std::int64_t>();
    return std::nullopt;
}

std::optional<SharedRecord> from_parts(const Json* v, const Json* user, const Json* token, const Json* at) {
    if (!v || !user || !token) return std::nullopt;
    SharedRecord r;
    auto version = read_version(*v);
    if (!version || !user->is_string() || !token->is_string()) return std::nullopt;
    r.v = *version;
    r.user_id = user->get<std::string>();
    r.refresh_token = token->get<std::string>();
    // Only a missing time is tolerated; one that is present but null or a string refuses the whole
    // record.
    if (at) {
        auto t = read_time(*at);
        if (!t) return std::nullopt;
        r.updated_at = *t;
    }
    return r;
}

}  // namespace

// Empty text passes, so the length bound must come from the caller, as in is_valid_refresh_token.
bool is_token_text(std::string_view text) {
    for (char c : text) {
        if (is_alnum(c)) continue;
        switch (c) {
            case '+': case '-': case '.': case '/': case '=': case '_': case '~': continue;
            default: return false;
        }
    }
    return true;
}

bool is_valid_user_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!is_alnum(c) && c != '-' && c != '_') return false;
    return true;
}

bool is_valid_refresh_token(std::string_view token) {
    return token.size() >= 16 && token.size() <= 4096 && is_token_text(token);
}

bool is_valid_record(const SharedRecord& r) {
    return r.v == 1 && is_valid_user_id(r.user_id) && is_valid_refresh_token(r.refresh_token);
}

std::int64_t now_unix_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before 1970 gives 0 rather than a negative time.
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

std::optional<SharedRecord> SharedRecord::make(std::string_view user_id, std::string_view refresh_token) {
    if (!is_valid_user_id(user_id) || !is_valid_refresh_token(refresh_token)) return std::nullopt;
    SharedRecord r;
    r.v = 1;
    r.user_id = std::string(user_id);
    r.refresh_token = std::string(refresh_token);
    r.updated_at = now_unix_ms();
    return r;
}

std::string SharedRecord::to_json() const {
    nlohmann::ordered_json j;
    j["v"] = v;
    j["user_id"] = user_id;
    j["refresh_token"] = refresh_token;
    j["updated_at"] = updated_at;
    // The replace handler swaps invalid UTF-8 for U+FFFD, where the default handler would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<SharedRecord> parse_record(std::string_view text) {
    if (text.starts_with(utf8_bom)) return std::nullopt;
    // The DOM parser keeps the last of two equal keys; the callback notes them so we can refuse.
    // Only the record's own keys count: what an ignored member holds is not looked into.
    std::vector<std::vector<std::string>> open_objects;
    bool duplicate = false;
    auto note = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start: open_objects.emplace_back(); break;
            case Json::parse_event_t::object_end: if (!open_objects.empty()) open_objects.pop_back(); break;
            case Json::parse_event_t::key: {
                // Size 1 means the outermost object: a second "v" there sets the flag, while
                // {"x":{"a":1,"a":2}} does not.
                if (open_objects.size() != 1) break;
                auto key = parsed.get<std::string>();
                auto& seen = open_objects.back();
                for (const auto& k : seen)
                    if (k == key) duplicate = true;
                seen.push_back(std::move(key));
                break;
            }
            default: break;
        }
        // Returning false would drop the value from the parsed result.
        return true;
    };
    auto read = weft::parse_outside_json(text, note);
    if (!read || duplicate) return std::nullopt;
    const Json& j = *read;

    if (j.is_object()) {
        auto member = [&](const char* key) -> const Json* {
            auto it = j.find(key);
            return it == j.end() ? nullptr : &*it;
        };
        return from_parts(member("v"), member("user_id"), member("refresh_token"), member("updated_at"));
    }
    // Positional form: [1, user, token] or [1, user, token, time]; any other length is refused.
    if (j.is_array() && (j.size() == 3 || j.size() == 4))
        return from_parts(&j[0], &j[1], &j[2], j.size() == 4 ? &j[3] : nullptr);
    return std::nullopt;
}

}  // namespace tavro::shared_signin
