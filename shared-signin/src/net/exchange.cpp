// The four requests to the web service and the reply reader.
#include "shared_signin/net.hpp"
#include "shared_signin/text.hpp"

#include <weft/json_text.hpp>

namespace tavro::shared_signin {
namespace {

using Json = nlohmann::json;

// With the replace handler, invalid UTF-8 in a string goes out as U+FFFD; the default handler
// would throw from dump.
std::string compact(const Json& body) { return body.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string endpoint(std::string_view base, std::string_view path) { return std::string(base) + std::string(path); }

// Bytes a header value cannot carry (control characters other than tab).
bool header_safe(std::string_view value) {
    // Carriage return and line feed are among the refused bytes, since either could end the header
    // line and start another. Bytes from 0x80 up pass, which needs the unsigned type.
    for (unsigned char c : value)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

// Shared path of the requests whose reply matters: no reply at all counts as unavailable, and
// everything else is judged by read_json_reply.
weft::Result<Json, NetError> exchange(const HttpClient& client, std::string_view base, std::string_view path,
                                      const Json& body, const std::vector<std::string>& headers = {}) {
    auto reply = client.post(endpoint(base, path), headers, compact(body));
    if (!reply) return weft::fail(NetError::Unavailable);
    return read_json_reply(*reply);
}

// The pointer refers into `j`, so it must not outlive that value. Null covers a non-object, a
// missing key and a value that is not a string.
const Json* string_member(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? &*it : nullptr;
}

}  // namespace

SigninError SigninError::from_net(NetError e) {
    switch (e) {
        case NetError::Refused: return refused();
        case NetError::Unavailable: return other("unavailable");
        case NetError::BadReply: break;
    }
    return other("bad-reply");
}

// The status is judged before the body because bodies outside 2xx are not read: a 401 must come
// out as refused, not as a bad reply. Callers rely on the difference, since run_handoff deletes
// the record on a refusal only.
weft::Result<Json, NetError> read_json_reply(const HttpReply& reply) {
    if (reply.status == 401 || reply.status == 403) return weft::fail(NetError::Refused);
    if (reply.status < 200 || reply.status > 299) return weft::fail(NetError::Unavailable);
    if (!reply.body_read || std::string_view(reply.body).starts_with(utf8_bom)) return weft::fail(NetError::BadReply);
    auto j = weft::parse_outside_json(reply.body);
    if (!j) return weft::fail(NetError::BadReply);
    return std::move(*j);
}

weft::Result<std::string, NetError> mint_ticket(const HttpClient& client, std::string_view base,
                                                const std::string& access) {
    std::string auth = "Authorization: Bearer " + access;
    // Nothing is sent with such a token. Answering unavailable rather than refused makes
    // run_handoff keep the stored record.
    if (!header_safe(access)) return weft::fail(NetError::Unavailable);
    auto reply = exchange(client, base, "/api/sso/ticket", Json{{"panel", "tulk-desktop"}}, {auth});
    if (!reply) return weft::fail(reply.error());
    const Json* ticket = string_member(*reply, "ticket");
    // Length is counted in bytes: 15 is a bad reply, 16 passes.
    if (!ticket || ticket->get_ref<const std::string&>().size() < 16) return weft::fail(NetError::BadReply);
    return ticket->get<std::string>();
}

weft::Result<RedeemedSession, NetError> redeem_session(const HttpClient& client, std::string_view base,
                                                      const std::string& ticket) {
    auto reply = exchange(client, base, "/api/sso/client-session", Json{{"ticket", ticket}});
    if (!reply) return weft::fail(reply.error());
    const Json& j = *reply;
    // The contains test must come before the subscript, because reading a missing key of a const
    // JSON object with [] is undefined.
    const Json* user = j.is_object() && j.contains("user") && j["user"].is_object() ? &j["user"] : nullptr;
    const Json* id = user ? string_member(*user, "id") : nullptr;
    const Json* token = string_member(j, "token");
    const Json* refresh = string_member(j, "refreshToken");
    // Only the user id must be non-empty; the two tokens merely have to be strings.
    if (!id || id->get_ref<const std::string&>().empty() || !token || !refresh) return weft::fail(NetError::BadReply);
    return RedeemedSession{id->get<std::string>(), token->get<std::string>(), refresh->get<std::string>()};
}

// Both tokens must be present, or the whole reply is bad. Their text is not checked here;
// run_handoff passes the refresh token through SharedRecord::make before storing it.
weft::Result<RefreshedTokens, NetError> refresh_session(const HttpClient& client, std::string_view base,
                                                       const std::string& refresh_token) {
    auto reply = exchange(client, base, "/api/auth/refresh", Json{{"refreshToken", refresh_token}});
    if (!reply) return weft::fail(reply.error());
    const Json* token = string_member(*reply, "token");
    const Json* refresh = string_member(*reply, "refreshToken");
    if (!token || !refresh) return weft::fail(NetError::BadReply);
    return RefreshedTokens{token->get<std::string>(), refresh->get<std::string>()};
}

// Returns nothing, so a caller cannot tell a completed logout from one that never reached the
// service.
void logout_everywhere(const HttpClient& client, std::string_view base, const std::string& refresh_token) {
    // The object's keys come out in ascending order: {"everywhere":true,"refreshToken":...}.
    Json body{{"everywhere", true}, {"refreshToken", refresh_token}};
    // Nothing of the reply is used, so a slow body must not hold the caller (and its lock).
    (void)client.post(endpoint(base, "/api/auth/logout"), {}, compact(body), ReplyBody::Skip);
}

}  // namespace tavro::shared_signin
