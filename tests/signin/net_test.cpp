// The web exchanges against the test server's stand-in of the web service.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "helpers.hpp"

namespace ts = tavro::shared_signin;
using namespace signin_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Letters, digits and -._~ stay; every other byte becomes % and two capital hex digits. A space is
// %20, not +, and the two-byte letter gives two groups, %D8%B3.
TEST(Address, PercentEncode) {
    EXPECT_EQ(ts::percent_encode("a b&c\xD8\xB3-._~Z9/?=%"), "a%20b%26c%D8%B3-._~Z9%2F%3F%3D%25");
    EXPECT_EQ(ts::percent_encode(""), "");
}

// Whatever comes in, the result starts with exactly one slash, followed by path, query and
// fragment. Scheme, user, host and port are dropped, and text without any slash gives "/". In the
// "//evil.example/x" row the doubled slash must shrink to one, because a browser reads a leading
// "//" as the start of another host.
TEST(Address, NormalizeNext) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://panel.tavro.test:8443/app/x?q=1#f", "/app/x?q=1#f"},
        {"https://panel.tavro.test", "/"},
        {"https://panel.tavro.test?x=1", "/?x=1"},
        {"https://panel.tavro.test#frag", "/#frag"},
        {"https://panel.tavro.test//evil.example/x", "/evil.example/x"},
        {"https://user:pw@panel.tavro.test:1/p", "/p"},
        {"/app/y?z", "/app/y?z"},
        {"  https://h/p \n", "/p"},
        {"host/path", "/path"},
        {"///x", "/x"},
        {"", "/"},
        {"just-text", "/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ts::normalize_next(in), out) << in;
}

// The whole next value is encoded, its own ?, = and & included. Left bare, the & before sv would
// end the next parameter, and sv would become a parameter of the session address.
TEST(Address, SessionUrl) {
    EXPECT_EQ(ts::session_url("https://panel.tavro.test", "T k",
                              ts::normalize_next("https://panel.tavro.test/app/pixel-atelier?standalone=1&sv=1.0.0.2")),
              "https://panel.tavro.test/api/sso/session?ticket=T%20k"
              "&next=%2Fapp%2Fpixel-atelier%3Fstandalone%3D1%26sv%3D1.0.0.2");
}

// The status decides first: 401 and 403 are refusals, and the other statuses outside 2xx mean
// unavailable, even with valid JSON. Only then do an unread, empty or malformed body count as a
// bad reply. White space around the JSON is fine, but a byte order mark is not, at either end;
// nlohmann's parser skips a leading one by itself, so a plain parse would let that row through.
TEST(Reply, StatusAndBody) {
    using E = ts::NetError;
    struct Case {
        long status;
        bool read;
        std::string body;
        std::optional<E> error;
    } cases[] = {
        {401, true, "{}", E::Refused},   {403, true, "{}", E::Refused},       {404, true, "{}", E::Unavailable},
        {500, true, "{}", E::Unavailable}, {302, true, "{}", E::Unavailable}, {200, false, "", E::BadReply},
        {200, true, "", E::BadReply},    {200, true, "not json", E::BadReply}, {200, true, "{} x", E::BadReply},
        {200, true, "\xEF\xBB\xBF{\"a\":1}", E::BadReply}, {200, true, "{\"a\":1}\xEF\xBB\xBF", E::BadReply},
        {200, true, " \r\n\t{\"a\":1}\n", {}},
        {200, true, "{\"a\":1}", {}},    {204, true, "[1]", {}},
    };
    // An empty `error` marks the rows that must succeed.
    for (const auto& c : cases) {
        auto got = ts::read_json_reply(ts::HttpReply{c.status, c.read, c.body});
        if (c.error) {
            ASSERT_FALSE(got) << c.status << " " << c.body;
            EXPECT_EQ(got.error(), *c.error) << c.status << " " << c.body;
        } else {
            EXPECT_TRUE(got) << c.status << " " << c.body;
        }
    }
}

class Exchange : public ::testing::Test {
protected:
    // Scripted replies live in the server process, so they would leak into the next test without a
    // reset on both sides. If the server can't be reached, the fatal failure in SetUp makes gtest
    // skip the test body.
    void SetUp() override { server_reset(); }
    void TearDown() override { server_reset(); }
    ts::HttpClient client = ts::signin_http_client();

    // Answers null when nothing was sent. Indexing a null json that isn't const yields null again,
    // so a missing request shows up as a failed comparison and not as an exception.
    static json last_request(const std::string& path) {
        auto all = server_requests_to(path);
        return all.empty() ? json() : all.back();
    }
};

// The time limits expected further down, 4.5 s for connecting and 8 to 9 s for a stalled service,
// build on these values.
TEST_F(Exchange, ClientSettings) {
    const auto& c = client.config();
    EXPECT_EQ(c.user_agent, "TavroDesktop-Signin/0.1.0");
    EXPECT_EQ(c.connect_timeout, 4s);
    EXPECT_EQ(c.head_timeout, 8s);
    EXPECT_EQ(c.body_timeout, 8s);
}

TEST_F(Exchange, TicketWireFormAndReplies) {
    auto ticket = ts::mint_ticket(client, base, " acc token ");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->size(), 24u);
    auto req = last_request("/api/sso/ticket");
    EXPECT_EQ(req["method"], "POST");
    // Two spaces follow "Bearer": one belongs to the header, the other is the token's own first
    // character.
    EXPECT_EQ(req["headers"]["authorization"], "Bearer  acc token ") << "the token is sent unchanged";
    EXPECT_EQ(req["headers"]["user-agent"], "TavroDesktop-Signin/0.1.0");
    EXPECT_EQ(req["headers"]["content-type"], "application/json");
    // The log holds the body as text, so this compares the exact bytes sent.
    EXPECT_EQ(req["body"], R"({"panel":"tulk-desktop"})");

    using E = ts::NetError;
    // A ticket must be a string of at least 16 characters inside an object: 15 fails, 16 passes,
    // and a number or an array fails too. The 500 row carries a good ticket to show that the
    // status wins over the body.
    struct Case {
        json reply;
        std::optional<E> error;
    } cases[] = {
        {{{"status", 401}}, E::Refused},
        {{{"status", 403}}, E::Refused},
        {{{"status", 404}}, E::Unavailable},
        {{{"status", 500}, {"body", {{"ticket", std::string(24, 'k')}}}}, E::Unavailable},
        {{{"status", 200}, {"body", ""}}, E::BadReply},
        {{{"status", 200}, {"body", "not json"}}, E::BadReply},
        {{{"status", 200}, {"body", {{"ticket", std::string(15, 'k')}}}}, E::BadReply},
        {{{"status", 200}, {"body", {{"ticket", 1234567890123456789}}}}, E::BadReply},
        {{{"status", 200}, {"body", json::array({std::string(20, 'k')})}}, E::BadReply},
        {{{"status", 200}, {"body", "\xEF\xBB\xBF{\"ticket\":\"" + std::string(16, 'k') + "\"}"}}, E::BadReply},
        {{{"status", 200}, {"body", {{"ticket", std::string(16, 'k')}}}}, {}},
    };
    for (const auto& c : cases) {
        // Asserted, because with a script that didn't arrive the server's normal reply would be
        // judged against the wrong row.
        ASSERT_TRUE(server_control({{"/api/sso/ticket", c.reply}}));
        auto got = ts::mint_ticket(client, base, "acc");
        if (c.error) {
            ASSERT_FALSE(got) << c.reply;
            EXPECT_EQ(got.error(), *c.error) << c.reply;
        } else {
            ASSERT_TRUE(got) << c.reply;
            EXPECT_EQ(*got, std::string(16, 'k'));
        }
    }
}

TEST_F(Exchange, AccessTokenThatCannotBeAHeaderIsNotSent) {
    auto before = server_requests_to("/api/sso/ticket").size();
    // Put into a header, the line break would end it and start a second one, X-Evil. The token is
    // turned down before sending and reported as Unavailable, not as Refused, which stands for the
    // service's own no.
    auto got = ts::mint_ticket(client, base, "abc\r\nX-Evil: 1");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), ts::NetError::Unavailable);
    // Comparing with the earlier count shows that nothing was sent, whatever the log held before.
    EXPECT_EQ(server_requests_to("/api/sso/ticket").size(), before);
}

TEST_F(Exchange, ClientSessionReplies) {
    auto got = ts::redeem_session(client, base, "the-ticket");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->user_id, "u1");
    EXPECT_EQ(got->refresh_token.size(), 32u);
    EXPECT_EQ(last_request("/api/sso/client-session")["body"], R"({"ticket":"the-ticket"})");

    const std::string tok(32, 't');
    // The user id must be a string that isn't empty, and both tokens must be present. The access
    // token may be empty, as the second last row shows.
    struct Case {
        json body;
        bool ok;
    } cases[] = {
        {{{"user", {{"id", ""}}}, {"token", tok}, {"refreshToken", tok}}, false},
        {{{"user", {{"id", 5}}}, {"token", tok}, {"refreshToken", tok}}, false},
        {{{"user", "u1"}, {"token", tok}, {"refreshToken", tok}}, false},
        {{{"token", tok}, {"refreshToken", tok}}, false},
        {{{"user", {{"id", "u2"}}}, {"refreshToken", tok}}, false},
        {{{"user", {{"id", "u2"}}}, {"token", tok}}, false},
        {{{"user", {{"id", "u2"}}}, {"token", ""}, {"refreshToken", tok}}, true},
        // Not checked here: the caller validates the id and the token.
        {{{"user", {{"id", "not valid!"}}}, {"token", tok}, {"refreshToken", "x"}}, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(server_control({{"/api/sso/client-session", {{"status", 200}, {"body", c.body}}}}));
        auto r = ts::redeem_session(client, base, "t");
        EXPECT_EQ(r.has_value(), c.ok) << c.body;
        if (!r) {
            EXPECT_EQ(r.error(), ts::NetError::BadReply);
        }
    }
    ASSERT_TRUE(server_control({{"/api/sso/client-session", {{"status", 401}}}}));
    auto refused = ts::redeem_session(client, base, "t");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ts::NetError::Refused);
}

TEST_F(Exchange, RefreshAndLogoutWireForm) {
    // Sixteen characters go out and 32 come back: the result carries the token from the reply, not
    // the one that was sent.
    auto got = ts::refresh_session(client, base, "rrrrrrrrrrrrrrrr");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->refresh_token.size(), 32u);
    EXPECT_EQ(last_request("/api/auth/refresh")["body"], R"({"refreshToken":"rrrrrrrrrrrrrrrr"})");

    // A 200 reply with an access token but no refreshToken. The caller would have nothing to store
    // for the next refresh, so it counts as a bad reply.
    ASSERT_TRUE(server_control({{"/api/auth/refresh", {{"status", 200}, {"body", {{"token", "a"}}}}}}));
    auto missing = ts::refresh_session(client, base, "r");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ts::NetError::BadReply);

    // The call's result isn't looked at here, so the server's log is the evidence. The keys appear
    // in alphabetical order because nlohmann sorts object keys, and the refresh token in the body
    // is the only credential sent.
    ts::logout_everywhere(client, base, "rrrrrrrrrrrrrrrr");
    auto req = last_request("/api/auth/logout");
    EXPECT_EQ(req["body"], R"({"everywhere":true,"refreshToken":"rrrrrrrrrrrrrrrr"})");
    EXPECT_EQ(req["headers"]["content-type"], "application/json");
    EXPECT_FALSE(req["headers"].contains("authorization"));
}

// One address has a known name and an unserved port, the other a name that doesn't resolve. Both
// must end as Unavailable within the 4 s connect limit plus half a second.
TEST_F(Exchange, NoServiceIsUnavailableAtOnce) {
    for (const char* where : {"https://panel.tavro.test:9", "https://nowhere.tavro-unknown.test"}) {
        auto start = Clock::now();
        auto got = ts::mint_ticket(client, where, "acc");
        ASSERT_FALSE(got) << where;
        EXPECT_EQ(got.error(), ts::NetError::Unavailable) << where;
        EXPECT_LT(Clock::now() - start, 4500ms) << where;
    }
}

// The run's resolver is 127.0.0.1: a socket there that takes the queries and never answers is a
// name server that stalls.
TEST_F(Exchange, StalledNameLookupEndsWithinTheConnectBound) {
    // Name queries go out over UDP. The kernel queues them on this socket and nobody reads them,
    // so the client waits for an answer that never comes.
    int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 53 is privileged and can have one owner, so this needs the matching rights and no name
    // server already on that address.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    auto start = Clock::now();
    auto got = ts::mint_ticket(client, "https://stalls.tavro-unknown.test", "acc");
    // The socket has to stay open until the lookup is over; on a closed port the kernel reports
    // the port unreachable and the lookup fails early instead of stalling. It is closed ahead of
    // the assertions, since a failed ASSERT returns and would leave the port taken.
    auto took = Clock::now() - start;
    ::close(sock);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), ts::NetError::Unavailable);
    EXPECT_LT(took, 4500ms);
}

TEST_F(Exchange, BoundsToTheHeadAndForTheBodyAreKeptApart) {
    // The two limits differ, so the measured time tells which one ended the call. The server's
    // delays of 3 s and 4 s exceed both, so it is the client that gives up.
    ts::HttpClientConfig quick;
    quick.user_agent = "test";
    quick.head_timeout = 1s;
    quick.body_timeout = 1500ms;
    ts::HttpClient fast(quick);
    struct Case {
        json reply;
        ts::NetError error;
        std::chrono::milliseconds at_least, below;
    } cases[] = {
        // No head within 1 s: unavailable.
        {{{"delay_ms", 3000}}, ts::NetError::Unavailable, 1000ms, 1800ms},
        // The head in 0.7 s, then the body stalls: bad-reply 1.5 s after the head, not 1 s after the start.
        {{{"delay_ms", 700}, {"stall_body_ms", 4000}}, ts::NetError::BadReply, 2200ms, 3000ms},
        // A 500 whose body stalls: its body is never read.
        {{{"status", 500}, {"stall_body_ms", 4000}}, ts::NetError::Unavailable, 0ms, 800ms},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(server_control({{"/api/sso/ticket", c.reply}}));
        auto start = Clock::now();
        auto got = ts::mint_ticket(fast, base, "acc");
        auto took = Clock::now() - start;
        ASSERT_FALSE(got) << c.reply;
        EXPECT_EQ(got.error(), c.error) << c.reply;
        EXPECT_GE(took, c.at_least) << c.reply;
        // The upper limits matter as much as the lower ones: 800 ms in the last row is shorter
        // than the body limit of 1.5 s, so waiting for the body of a 500 would fail here.
        EXPECT_LT(took, c.below) << c.reply;
    }
}

TEST_F(Exchange, StalledServiceEndsWithinTheClientsBounds) {
    // Twelve seconds lie well beyond the client's 8 s, so the call can't end because the server
    // answered. No head in time means Unavailable.
    ASSERT_TRUE(server_control({{"/api/auth/refresh", {{"delay_ms", 12000}}}}));
    auto start = Clock::now();
    auto head = ts::refresh_session(client, base, "r");
    auto took = Clock::now() - start;
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error(), ts::NetError::Unavailable);
    EXPECT_GE(took, 8s);
    EXPECT_LT(took, 9s);

    // With no delay the head arrives at once and the 8 s are spent on the body alone. The service
    // did answer this time, so the error is BadReply.
    ASSERT_TRUE(server_control({{"/api/auth/refresh", {{"delay_ms", 0}, {"stall_body_ms", 12000}}}}));
    start = Clock::now();
    auto body = ts::refresh_session(client, base, "r");
    took = Clock::now() - start;
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error(), ts::NetError::BadReply);
    EXPECT_GE(took, 8s);
    EXPECT_LT(took, 9s);
}
