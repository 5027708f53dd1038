// The shared sign-in record: one per operating-system user, kept in the credential store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::shared_signin {

struct SharedRecord {
    std::uint8_t v = 1;
    std::string user_id;
    std::string refresh_token;
    std::int64_t updated_at = 0;

    // A record stamped now, or nothing when the user id or the token breaks a rule.
    static std::optional<SharedRecord> make(std::string_view user_id, std::string_view refresh_token);

    // The compact JSON form, keys in the fixed order "v", "user_id", "refresh_token", "updated_at".
    std::string to_json() const;
};

// The lenient reader: any key order, extra keys ignored, "updated_at" optional, the array form;
// a key given twice, a wrong type or trailing text is nothing. Does not validate the values.
std::optional<SharedRecord> parse_record(std::string_view text);

// v = 1 and the rules of the user id and the token.
bool is_valid_record(const SharedRecord& record);
bool is_valid_user_id(std::string_view user_id);
bool is_valid_refresh_token(std::string_view token);

// Every byte one of A-Z, a-z, 0-9, "+", "-", ".", "/", "=", "_", "~" (empty: true).
bool is_token_text(std::string_view text);

// Milliseconds since 1970-01-01 00:00 UTC; 0 before that.
std::int64_t now_unix_ms();

}  // namespace tavro::shared_signin
