// Sign-out, the start-up hand-off and the command tasks against the keyring and the test server.
#include <thread>

#include "helpers.hpp"

namespace ts = tavro::shared_signin;
using namespace signin_test;
using namespace std::chrono_literals;

namespace {

const std::string start_url = base + "/app/pixel-atelier?standalone=1&sv=1.0.0.2";

class Ops : public ::testing::Test {
protected:
    void SetUp() override { server_reset(); }
    void TearDown() override { server_reset(); }

    fs::path folder = fresh_folder("ops");
    ts::CredentialIds ids = fresh_ids();
    ts::SigninCtx ctx = make_ctx(folder, ids);
    std::atomic<std::int64_t> last_seen{0};

    std::size_t sent() { return server_requests().size(); }
};

// Holds the device lock of `folder` from another thread until stopped.
struct HeldLock {
    explicit HeldLock(const fs::path& folder) : lock(std::move(*ts::acquire_device_lock(folder, 3s))) {}
    ts::DeviceLock lock;
};

}  // namespace

TEST_F(Ops, SignOutRevokesRemovesAndStamps) {
    auto rec = store_record(ids, "u9", token('q'));
    auto logouts = server_requests_to("/api/auth/logout").size();
    auto before = ts::now_unix_ms();
    auto out = ts::shared_signout(ctx);
    ASSERT_TRUE(out);
    EXPECT_TRUE(*out);
    EXPECT_FALSE(stored(ids));
    EXPECT_GE(ts::read_signed_out_at(folder), before);
    auto logout = server_requests_to("/api/auth/logout");
    ASSERT_EQ(logout.size(), logouts + 1);
    EXPECT_EQ(logout.back()["body"], R"({"everywhere":true,"refreshToken":")" + token('q') + "\"}");
    EXPECT_FALSE(fs::exists(folder / "device.lock"));

    // Without a record: nothing is sent, yet the stamp still grows.
    auto first = ts::read_signed_out_at(folder);
    auto again = ts::shared_signout(ctx);
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    EXPECT_GT(ts::read_signed_out_at(folder), first);
    EXPECT_EQ(server_requests_to("/api/auth/logout").size(), logouts + 1);
}

TEST_F(Ops, SignOutIgnoresTheServiceAndFailsBusyUnderAForeignLock) {
    store_record(ids);
    ASSERT_TRUE(server_control({{"/api/auth/logout", {{"status", 500}}}}));
    auto out = ts::shared_signout(ctx);
    ASSERT_TRUE(out);
    EXPECT_TRUE(*out) << "a failed logout request never fails the sign-out";

    store_record(ids);
    auto stamp = ts::read_signed_out_at(folder);
    HeldLock held(folder);
    auto busy = ts::shared_signout(ctx);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().word(), "busy");
    EXPECT_TRUE(stored(ids));
    EXPECT_EQ(ts::read_signed_out_at(folder), stamp);
}

TEST_F(Ops, SignOutEndsWithTheLogoutReplysHead) {
    // A client that would wait a minute for a body: only not reading it at all keeps the
    // sign-out (and the lock it holds) from waiting for the stalled one.
    ts::HttpClientConfig patient;
    patient.user_agent = std::string(ts::signin_user_agent);
    patient.body_timeout = 60s;
    auto slow_ctx = ts::SigninCtx{ids, ts::HttpClient(patient), folder, 3000ms, base};
    store_record(ids);
    ASSERT_TRUE(server_control({{"/api/auth/logout", {{"status", 200}, {"stall_body_ms", 20000}}}}));
    auto logouts = server_requests_to("/api/auth/logout").size();
    auto start = std::chrono::steady_clock::now();
    auto out = ts::shared_signout(slow_ctx);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(out);
    EXPECT_TRUE(*out);
    EXPECT_EQ(server_requests_to("/api/auth/logout").size(), logouts + 1);
    EXPECT_LT(took, 10s) << "the sign-out waited for the logout reply's body";
    EXPECT_FALSE(stored(ids));
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
}

TEST_F(Ops, HandoffSuccessRotatesAndAnswersTheSessionAddress) {
    store_record(ids, "user-7", token('o'));
    ts::write_signed_out_at(folder);
    auto stamp = ts::read_signed_out_at(folder);
    const std::string fresh(40, 'N');
    ASSERT_TRUE(server_control({{"/api/auth/refresh", {{"body", {{"token", "access-x"}, {"refreshToken", fresh}}}}},
                                {"/api/sso/ticket", {{"body", {{"ticket", "TICKET-0123456789"}}}}}}));
    auto out = ts::run_handoff(ctx, start_url, last_seen);
    ASSERT_TRUE(out.session_address) << ts::handoff_word(out.result);
    EXPECT_EQ(out.result, ts::Handoff::Session);
    EXPECT_EQ(*out.session_address, base + "/api/sso/session?ticket=TICKET-0123456789"
                                           "&next=%2Fapp%2Fpixel-atelier%3Fstandalone%3D1%26sv%3D1.0.0.2");
    EXPECT_EQ(last_seen.load(), stamp);
    auto now = stored(ids);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->user_id, "user-7");
    EXPECT_EQ(now->refresh_token, fresh);
    EXPECT_EQ(last_request_to("/api/auth/refresh")["body"], R"({"refreshToken":")" + token('o') + "\"}");
    EXPECT_EQ(last_request_to("/api/sso/ticket")["headers"]["authorization"], "Bearer access-x");
    EXPECT_FALSE(fs::exists(folder / "device.lock"));
}

TEST_F(Ops, HandoffOutcomes) {
    const std::string rotated(40, 'R');
    const json good_refresh = {{"body", {{"token", "acc"}, {"refreshToken", rotated}}}};
    enum class After { Unchanged, Deleted, Rotated, None };
    struct Case {
        const char* what;
        bool record;
        json replies;
        std::string word;
        After after;
    } cases[] = {
        {"no record", false, json::object(), "no-record", After::None},
        {"refresh 401", true, {{"/api/auth/refresh", {{"status", 401}}}}, "refused", After::Deleted},
        {"refresh 403", true, {{"/api/auth/refresh", {{"status", 403}}}}, "refused", After::Deleted},
        {"refresh 500", true, {{"/api/auth/refresh", {{"status", 500}}}}, "offline", After::Unchanged},
        {"refresh 404", true, {{"/api/auth/refresh", {{"status", 404}}}}, "offline", After::Unchanged},
        {"refresh not json", true, {{"/api/auth/refresh", {{"body", "<html>"}}}}, "offline", After::Unchanged},
        {"refresh without token", true, {{"/api/auth/refresh", {{"body", {{"refreshToken", rotated}}}}}}, "offline",
         After::Unchanged},
        {"refresh with a bad token", true, {{"/api/auth/refresh", {{"body", {{"token", "a"}, {"refreshToken", "short"}}}}}},
         "no-vault", After::Unchanged},
        {"ticket 403", true, {{"/api/auth/refresh", good_refresh}, {"/api/sso/ticket", {{"status", 403}}}}, "refused",
         After::Deleted},
        {"ticket 500", true, {{"/api/auth/refresh", good_refresh}, {"/api/sso/ticket", {{"status", 500}}}}, "offline",
         After::Rotated},
        {"short ticket", true,
         {{"/api/auth/refresh", good_refresh}, {"/api/sso/ticket", {{"body", {{"ticket", "short"}}}}}}, "offline",
         After::Rotated},
    };
    for (const auto& c : cases) {
        server_reset();
        auto case_ids = fresh_ids();
        auto case_ctx = make_ctx(folder, case_ids);
        std::optional<ts::SharedRecord> before;
        if (c.record) before = store_record(case_ids, "keep-me", token('k'));
        if (!c.replies.empty()) {
            ASSERT_TRUE(server_control(c.replies));
        }
        auto requests_before = sent();
        auto out = ts::run_handoff(case_ctx, start_url, last_seen);
        EXPECT_FALSE(out.session_address) << c.what;
        EXPECT_EQ(ts::handoff_word(out.result), c.word) << c.what;
        auto now = stored(case_ids);
        switch (c.after) {
            case After::None:
                EXPECT_FALSE(now) << c.what;
                EXPECT_EQ(sent(), requests_before) << c.what << ": nothing is sent";
                break;
            case After::Deleted: EXPECT_FALSE(now) << c.what; break;
            case After::Unchanged:
                ASSERT_TRUE(now) << c.what;
                EXPECT_EQ(now->refresh_token, token('k')) << c.what;
                EXPECT_EQ(now->updated_at, before->updated_at) << c.what;
                break;
            case After::Rotated:
                ASSERT_TRUE(now) << c.what;
                EXPECT_EQ(now->refresh_token, rotated) << c.what;
                EXPECT_EQ(now->user_id, "keep-me") << c.what;
                break;
        }
        EXPECT_FALSE(fs::exists(folder / "device.lock")) << c.what << ": the lock is released";
    }
}

TEST_F(Ops, HandoffBusyLeavesTheRecord) {
    auto rec = store_record(ids);
    HeldLock held(folder);
    auto start = std::chrono::steady_clock::now();
    auto out = ts::run_handoff(ctx, start_url, last_seen);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(out.result, ts::Handoff::Busy);
    EXPECT_EQ(stored(ids)->refresh_token, rec.refresh_token);
}

TEST_F(Ops, StartHandoffLogsOneLineAndFallsBack) {
    ::setenv("TAVRO_SIGNIN_DIR", folder.c_str(), 1);
    ts::SigninConfig config{ids.service, base};
    struct Mode {
        const char* value;
        std::string line;
    } modes[] = {{" 0 ", "[tavro-signin] start: off\n"},
                 {"00", "[tavro-signin] start: own sign-in (no-record)\n"},
                 {"false", "[tavro-signin] start: own sign-in (no-record)\n"},
                 {"", "[tavro-signin] start: own sign-in (no-record)\n"}};
    for (const auto& m : modes) {
        ::setenv("TAVRO_SHARED_SIGNIN", m.value, 1);
        last_seen = -1;
        ::testing::internal::CaptureStderr();
        auto out = ts::start_handoff(config, start_url, last_seen);
        auto log = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(out.session_address);
        EXPECT_EQ(out.result, std::string(m.value) == " 0 " ? ts::Handoff::Off : ts::Handoff::NoRecord);
        EXPECT_EQ(log, m.line) << "[" << m.value << "]";
        EXPECT_EQ(last_seen.load(), std::string(m.value) == " 0 " ? -1 : 0) << "the stamp is taken after the switch";
    }
    ::unsetenv("TAVRO_SHARED_SIGNIN");
    store_record(ids);
    ::testing::internal::CaptureStderr();
    auto out = ts::start_handoff(config, start_url, last_seen);
    auto log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(out.result, ts::Handoff::Session);
    const std::string first = out.session_address.value_or("");
    EXPECT_EQ(first.rfind(base + "/api/sso/session?ticket=", 0), 0u) << first;
    EXPECT_EQ(log, "[tavro-signin] start: shared session \xE2\x86\x92 ticket hand-off\n");
    ::unsetenv("TAVRO_SIGNIN_DIR");
}

TEST_F(Ops, MintTask) {
    ::testing::internal::CaptureStderr();
    auto ok = ts::signin_mint_task(ctx, "  page-access  ");
    auto log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_TRUE(*ok);
    EXPECT_EQ(log, "[tavro-signin] mint: shared record written\n");
    EXPECT_EQ(last_request_to("/api/sso/ticket")["headers"]["authorization"], "Bearer   page-access  ");
    auto rec = stored(ids);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->user_id, "u1");
    EXPECT_EQ(log.find(rec->refresh_token), std::string::npos);

    struct Case {
        std::string access;
        json replies;
        std::string word;
    } cases[] = {
        {" \t\n", json::object(), "bad-token"},
        {"a", {{"/api/sso/ticket", {{"status", 401}}}}, "refused"},
        {"a", {{"/api/sso/ticket", {{"status", 403}}}}, "refused"},
        {"a", {{"/api/sso/ticket", {{"status", 500}}}}, "unavailable"},
        {"a", {{"/api/sso/ticket", {{"body", {{"ticket", std::string(15, 't')}}}}}}, "bad-reply"},
        {"a", {{"/api/sso/client-session", {{"status", 403}}}}, "refused"},
        {"a", {{"/api/sso/client-session", {{"body", ""}}}}, "bad-reply"},
        {"a",
         {{"/api/sso/client-session",
           {{"body", {{"user", {{"id", "bad id"}}}, {"token", "t"}, {"refreshToken", token('z')}}}}}},
         "no-vault"},
        {"a",
         {{"/api/sso/client-session", {{"body", {{"user", {{"id", "u2"}}}, {"token", "t"}, {"refreshToken", "bad"}}}}}},
         "no-vault"},
    };
    for (const auto& c : cases) {
        server_reset();
        if (!c.replies.empty()) {
            ASSERT_TRUE(server_control(c.replies));
        }
        auto requests_before = sent();
        ::testing::internal::CaptureStderr();
        auto got = ts::signin_mint_task(ctx, c.access);
        auto line = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(got) << c.replies;
        EXPECT_EQ(got.error(), c.word) << c.replies;
        EXPECT_EQ(line, "[tavro-signin] mint: " + c.word + "\n");
        if (c.word == "bad-token") {
            EXPECT_EQ(sent(), requests_before);
            EXPECT_FALSE(fs::exists(folder / "device.lock"));
        }
        auto still = stored(ids);
        ASSERT_TRUE(still) << "a failed mint leaves the stored record: " << c.replies;
        EXPECT_EQ(still->refresh_token, rec->refresh_token);
    }
}

TEST_F(Ops, AdoptTask) {
    auto tickets_before = server_requests_to("/api/sso/ticket").size();
    ::testing::internal::CaptureStderr();
    auto ok = ts::signin_adopt_task(ctx, "a-ticket");
    auto log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(log, "[tavro-signin] adopt: shared record written\n");
    EXPECT_EQ(last_request_to("/api/sso/client-session")["body"], R"({"ticket":"a-ticket"})");
    EXPECT_EQ(server_requests_to("/api/sso/ticket").size(), tickets_before) << "no ticket is minted";

    ::testing::internal::CaptureStderr();
    auto blank = ts::signin_adopt_task(ctx, "   ");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tavro-signin] adopt: bad-ticket\n");
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), "bad-ticket");
}

TEST_F(Ops, TwoMintsAtOnceWaitForTheLock) {
    // The first one holds the lock through a slow ticket request; the second gives up after 3 s.
    ASSERT_TRUE(server_control({{"/api/sso/ticket", {{"delay_ms", 4500}}}}));
    ::testing::internal::CaptureStderr();
    std::optional<ts::TaskResult> first;
    std::thread slow([&] { first = ts::signin_mint_task(ctx, "a"); });
    std::this_thread::sleep_for(300ms);
    auto second = ts::signin_mint_task(make_ctx(folder, ids), "b");
    slow.join();
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "busy");
    ASSERT_TRUE(first && *first);
}

TEST_F(Ops, ForgetTask) {
    store_record(ids);
    ::testing::internal::CaptureStderr();
    auto removed = ts::signin_forget_task(ctx);
    auto none = ts::signin_forget_task(ctx);
    auto log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(removed && none);
    EXPECT_TRUE(*removed);
    EXPECT_FALSE(*none);
    EXPECT_EQ(log, "[tavro-signin] forget: record removed\n[tavro-signin] forget: no record\n");
}
