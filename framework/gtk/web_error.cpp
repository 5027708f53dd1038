// The one table from WebKit's load failures to the web error status that navigation results carry.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "window_impl.hpp"

namespace weft::gtk {

namespace {

// Web error status numbers (the Windows webview runtime's numbering).
enum Status : std::int32_t {
    unknown = 0,
    cert_common_name_incorrect = 1,
    cert_expired = 2,
    client_cert_contains_errors = 3,
    cert_revoked = 4,
    cert_invalid = 5,
    server_unreachable = 6,
    timeout = 7,
    invalid_server_response = 8,
    connection_aborted = 9,
    connection_reset = 10,
    disconnected = 11,
    cannot_connect = 12,
    host_name_not_resolved = 13,
    operation_canceled = 14,
    redirect_failed = 15,
    unexpected_error = 16,
};

// Codes of the G_IO_ERROR domain only. GLib defines G_IO_ERROR_BROKEN_PIPE as the same number as
// G_IO_ERROR_CONNECTION_CLOSED, so a broken pipe also gives connection_reset and cannot have a
// case of its own.
std::int32_t from_io(int code) {
    switch (code) {
        case G_IO_ERROR_CONNECTION_REFUSED: return cannot_connect;
        case G_IO_ERROR_TIMED_OUT: return timeout;
        case G_IO_ERROR_CONNECTION_CLOSED: return connection_reset;
        case G_IO_ERROR_NOT_CONNECTED: return disconnected;
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE: return server_unreachable;
        case G_IO_ERROR_HOST_NOT_FOUND: return host_name_not_resolved;
        case G_IO_ERROR_CANCELLED: return operation_canceled;
        case G_IO_ERROR_CLOSED: return connection_aborted;
        // A proxy that refuses or fails stops the load before the server is reached, so it counts
        // as a failed connection.
        case G_IO_ERROR_PROXY_FAILED:
        case G_IO_ERROR_PROXY_AUTH_FAILED:
        case G_IO_ERROR_PROXY_NEED_AUTH:
        case G_IO_ERROR_PROXY_NOT_ALLOWED: return cannot_connect;
        case G_IO_ERROR_INVALID_DATA:
        case G_IO_ERROR_PARTIAL_INPUT:
        case G_IO_ERROR_MESSAGE_TOO_LARGE: return invalid_server_response;
        default: return unexpected_error;
    }
}

// `flags` is a bit mask and may hold several problems, but one status is returned, so the order of
// the tests decides. A certificate that is both expired and issued for another host gives
// cert_expired (2), not cert_common_name_incorrect (1).
std::int32_t from_tls(int code, GTlsCertificateFlags flags) {
    // Tested before the flags because it concerns the client's certificate, while the flags
    // describe the server's.
    if (code == G_TLS_ERROR_CERTIFICATE_REQUIRED) return client_cert_contains_errors;
    if (flags & G_TLS_CERTIFICATE_EXPIRED) return cert_expired;
    if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) return cert_common_name_incorrect;
    if (flags & G_TLS_CERTIFICATE_REVOKED) return cert_revoked;
    // Takes the remaining flags, such as an unknown issuer, and also a TLS error for which no
    // flags were recorded.
    return cert_invalid;
}

// libsoup's session errors: parsing, encoding, too many redirects or restarts, bad redirects.
std::int32_t from_soup(int code) {
    switch (code) {
        case 0:  // parsing
        case 1: return invalid_server_response;  // encoding
        case 2:                                    // too many redirects
        case 3:                                    // too many restarts
        case 4:                                    // redirect without a location
        case 5: return redirect_failed;            // redirect to a bad address
        default: return unexpected_error;
    }
}

}  // namespace

// Error codes are numbered separately in each domain, so the domain is compared first and picks
// the translation. on_load_failed stores the result, and the navigation handlers receive it when
// the load finishes.
std::int32_t web_error_status(const GError* error, GTlsCertificateFlags tls_flags) {
    if (!error) return unknown;
    if (error->domain == G_RESOLVER_ERROR) return host_name_not_resolved;
    if (error->domain == G_IO_ERROR) return from_io(error->code);
    if (error->domain == G_TLS_ERROR) return from_tls(error->code, tls_flags);
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
            case WEBKIT_NETWORK_ERROR_CANCELLED: return operation_canceled;
            case WEBKIT_NETWORK_ERROR_TRANSPORT: return cannot_connect;
            default: return unexpected_error;
        }
    }
    // A navigation that a policy handler ignores ends here: it was stopped by a decision, not by
    // the network.
    if (error->domain == WEBKIT_POLICY_ERROR) {
        switch (error->code) {
            case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI:
            case WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE: return operation_canceled;
            default: return unknown;
        }
    }
    // The domain is looked up by name, which needs no libsoup header. If nothing has registered
    // that name the lookup gives 0, which matches no real error domain.
    if (error->domain == g_quark_try_string("soup-session-error-quark")) return from_soup(error->code);
    return unknown;
}

}  // namespace weft::gtk
