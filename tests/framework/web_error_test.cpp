// The one table from WebKit's load failures to the web error status.
#include <gtest/gtest.h>

#include "window_impl.hpp"

// Builds each GError by hand, so no page is loaded, and compares the number that web_error_status
// gives for the error and the certificate flags together.
TEST(WebErrorStatus, TableOfLoadFailures) {
    struct Case {
        GQuark domain;
        int code;
        // Only the flags tell the G_TLS_ERROR_BAD_CERTIFICATE rows apart: with one domain and code
        // they expect 2, 1, 4 or 5. UNKNOWN_CA alone gives 5, but together with BAD_IDENTITY it
        // gives 1, so the identity failure has to be tested first.
        GTlsCertificateFlags flags;
        std::int32_t status;
    };
    const GTlsCertificateFlags none = GTlsCertificateFlags(0);
    const Case cases[] = {
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, none, 13},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, none, 13},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, none, 12},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, none, 7},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, none, 10},
        {G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED, none, 11},
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, none, 6},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, none, 14},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, G_TLS_CERTIFICATE_EXPIRED, 2},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, GTlsCertificateFlags(G_TLS_CERTIFICATE_BAD_IDENTITY | G_TLS_CERTIFICATE_UNKNOWN_CA), 1},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, G_TLS_CERTIFICATE_REVOKED, 4},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, G_TLS_CERTIFICATE_UNKNOWN_CA, 5},
        {G_TLS_ERROR, G_TLS_ERROR_CERTIFICATE_REQUIRED, none, 3},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, none, 14},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, none, 14},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, none, 14},
        {g_quark_from_static_string("some-other-error-quark"), 1, none, 0},
    };
    for (const auto& c : cases) {
        GError* e = g_error_new_literal(c.domain, c.code, "x");
        // EXPECT rather than ASSERT lets the remaining rows run and the error be freed after a
        // mismatch.
        EXPECT_EQ(weft::gtk::web_error_status(e, c.flags), c.status) << g_quark_to_string(c.domain) << " " << c.code;
        g_error_free(e);
    }
    // No error at all is valid input and gives 0, the same as the unknown domain in the last row.
    EXPECT_EQ(weft::gtk::web_error_status(nullptr, GTlsCertificateFlags(0)), 0);
}
