// The credential-store entry that holds the shared record (the Secret Service on Linux).
//
// The entry: an item of the default collection under the schema named `service`, with the
// attributes "service" = service and "user" = user; its secret is the record's JSON as UTF-8 text.
// No call ever prompts: a locked collection is a store error. Each call ends within about 5 s.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shared_signin/record.hpp"

namespace tavro::shared_signin {

struct CredentialIds {
    std::string service;
    std::string user = "shared";
};

struct StoreError {
    std::string text;
};

struct NoRecord {};

// One of: no record (none, damaged or invalid), the record, or a store error.
using RecordRead = std::variant<NoRecord, SharedRecord, StoreError>;

RecordRead read_shared_record(const CredentialIds& ids);
std::optional<StoreError> write_shared_record(const CredentialIds& ids, const std::string& json);
std::optional<StoreError> delete_shared_record(const CredentialIds& ids);

// The raw secret of the entry (nullopt when there is none); for tests and the reader.
std::variant<std::optional<std::string>, StoreError> read_secret_text(const CredentialIds& ids);

// The bound of each store call.
inline constexpr std::chrono::milliseconds store_call_bound{5000};

}  // namespace tavro::shared_signin
