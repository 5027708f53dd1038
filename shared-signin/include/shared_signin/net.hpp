// The exchanges with the platform's web service over HTTPS (libcurl).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <weft/result.hpp>

#include "shared_signin/error.hpp"

namespace tavro::shared_signin {

struct HttpReply {
    long status = 0;
    bool body_read = false;  // only 2xx bodies are read; false also when the body ran out of time
    std::string body;
};

struct HttpClientConfig {
    std::string user_agent;
    std::chrono::milliseconds connect_timeout{4000};
    std::chrono::milliseconds head_timeout{8000};  // from the start of the request to the reply head
    std::chrono::milliseconds body_timeout{8000};  // from the reply head to the end of the body
};

// Whether a request waits for its reply's body or ends with the reply's head.
enum class ReplyBody { Read, Skip };

// A blocking HTTPS client; one request at a time, nothing kept between requests.
class HttpClient {
public:
    explicit HttpClient(HttpClientConfig config) : config_(std::move(config)) {}
    // POSTs `body` as application/json. Nothing when the request was not sent or no reply head came
    // in time. With ReplyBody::Skip the exchange ends at the head and no body is read.
    std::optional<HttpReply> post(const std::string& url, const std::vector<std::string>& headers,
                                  const std::string& body, ReplyBody read = ReplyBody::Read) const;
    const HttpClientConfig& config() const { return config_; }

private:
    HttpClientConfig config_;
};

inline constexpr std::string_view signin_user_agent = "TavroDesktop-Signin/0.1.0";

// User agent "TavroDesktop-Signin/0.1.0", 4 s to connect, 8 s to the head, 8 s for the body.
HttpClient signin_http_client();

// 401/403 refused, other non-2xx unavailable, a 2xx body that was not read or is not JSON bad-reply.
weft::Result<nlohmann::json, NetError> read_json_reply(const HttpReply& reply);

// POST /api/sso/ticket with "Bearer <access>": the ticket (a string of at least 16 bytes).
weft::Result<std::string, NetError> mint_ticket(const HttpClient& client, std::string_view base,
                                                const std::string& access);

struct RedeemedSession {
    std::string user_id, token, refresh_token;
};
// POST /api/sso/client-session {"ticket": ticket}.
weft::Result<RedeemedSession, NetError> redeem_session(const HttpClient& client, std::string_view base,
                                                      const std::string& ticket);

struct RefreshedTokens {
    std::string token, refresh_token;
};
// POST /api/auth/refresh {"refreshToken": token}.
weft::Result<RefreshedTokens, NetError> refresh_session(const HttpClient& client, std::string_view base,
                                                       const std::string& refresh_token);

// POST /api/auth/logout {"everywhere":true,"refreshToken":token}; ends with the reply's head, whose
// outcome is not looked at.
void logout_everywhere(const HttpClient& client, std::string_view base, const std::string& refresh_token);

// Unreserved bytes stay; every other byte becomes %XX (upper case).
std::string percent_encode(std::string_view text);
// The path, query and fragment of an address, beginning with exactly one "/".
std::string normalize_next(std::string_view address);
// base + "/api/sso/session?ticket=" + enc(ticket) + "&next=" + enc(next).
std::string session_url(std::string_view base, std::string_view ticket, std::string_view next);

}  // namespace tavro::shared_signin
