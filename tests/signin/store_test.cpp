// The credential-store entry on the Secret Service of the test session.
#include <csignal>
#include <dirent.h>

#include <libsecret/secret.h>

#include "helpers.hpp"

namespace ts = tavro::shared_signin;
using namespace signin_test;

TEST(Store, WriteReadReplaceDelete) {
    auto ids = fresh_ids();
    EXPECT_TRUE(std::holds_alternative<ts::NoRecord>(ts::read_shared_record(ids)));
    EXPECT_FALSE(ts::delete_shared_record(ids)) << "deleting a missing entry succeeds";

    auto first = store_record(ids, "first", token('a'));
    auto got = stored(ids);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->user_id, "first");
    EXPECT_EQ(got->refresh_token, token('a'));
    EXPECT_EQ(got->updated_at, first.updated_at);

    store_record(ids, "second", token('b'));
    got = stored(ids);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->user_id, "second");

    auto text = std::get<std::optional<std::string>>(ts::read_secret_text(ids));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind("{\"v\":1,\"user_id\":\"second\",", 0), 0u);

    EXPECT_FALSE(ts::delete_shared_record(ids));
    EXPECT_TRUE(std::holds_alternative<ts::NoRecord>(ts::read_shared_record(ids)));
}

TEST(Store, EntriesAreKeptApartByService) {
    auto a = fresh_ids(), b = fresh_ids();
    store_record(a, "alpha");
    EXPECT_TRUE(std::holds_alternative<ts::NoRecord>(ts::read_shared_record(b)));
    EXPECT_FALSE(ts::delete_shared_record(b));
    EXPECT_TRUE(stored(a));
}

TEST(Store, DamagedEntryReadsAsNoRecordAndStays) {
    const std::string damaged[] = {
        "",
        "not json",
        R"({"v":2,"user_id":"u","refresh_token":"tttttttttttttttt"})",
        R"({"v":1,"user_id":"bad.id","refresh_token":"tttttttttttttttt"})",
        R"({"v":1,"user_id":"u","refresh_token":"short"})",
        "\xEF\xBB\xBF" R"({"v":1,"user_id":"u","refresh_token":"tttttttttttttttt"})",
    };
    for (const auto& text : damaged) {
        auto ids = fresh_ids();
        ASSERT_FALSE(ts::write_shared_record(ids, text));
        EXPECT_TRUE(std::holds_alternative<ts::NoRecord>(ts::read_shared_record(ids))) << text;
        auto raw = std::get<std::optional<std::string>>(ts::read_secret_text(ids));
        ASSERT_TRUE(raw) << "the entry stays: " << text;
        EXPECT_EQ(*raw, text);
    }
}

namespace {

// The pid of the test session's gnome-keyring-daemon (the harness runs it in our pid namespace).
pid_t keyring_pid() {
    DIR* proc = opendir("/proc");
    pid_t found = 0;
    while (dirent* e = proc ? readdir(proc) : nullptr) {
        pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        auto comm = read_file(fs::path("/proc") / e->d_name / "comm");
        if (comm.rfind("gnome-keyring-d", 0) == 0) found = pid;
    }
    if (proc) closedir(proc);
    return found;
}

}  // namespace

TEST(Store, FrozenDaemonIsAStoreErrorWithinTheBound) {
    auto ids = fresh_ids();
    store_record(ids);
    pid_t pid = keyring_pid();
    ASSERT_GT(pid, 0) << "no gnome-keyring-daemon in this session";
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    // Each of the three calls is cut off by its own bound.
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<const char*, Clock::duration>> took;
    auto timed = [&](const char* what, auto call) {
        auto start = Clock::now();
        auto error = call();
        took.emplace_back(what, Clock::now() - start);
        return error;
    };
    auto read = timed("read", [&] { return ts::read_shared_record(ids); });
    auto write_error = timed("write", [&] { return ts::write_shared_record(ids, "x"); });
    auto delete_error = timed("delete", [&] { return ts::delete_shared_record(ids); });
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(std::holds_alternative<ts::StoreError>(read));
    EXPECT_FALSE(std::get<ts::StoreError>(read).text.empty());
    EXPECT_TRUE(write_error);
    EXPECT_TRUE(delete_error);
    for (const auto& [what, duration] : took) {
        EXPECT_GE(duration, ts::store_call_bound - std::chrono::milliseconds(500)) << what;
        EXPECT_LT(duration, std::chrono::milliseconds(8000)) << what;
    }
    // Thawed, the entry is there as it was.
    EXPECT_TRUE(stored(ids));
}

// Locks the default collection through libsecret; it stays locked for the rest of the run, so
// these run in a test run of their own (see CMakeLists.txt).
void signin_test::lock_default_collection() {
    GError* err = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &err);
    ASSERT_TRUE(service) << (err ? err->message : "");
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &err);
    ASSERT_TRUE(collection) << (err ? err->message : "");
    GList* objects = g_list_append(nullptr, collection);
    int n = secret_service_lock_sync(service, objects, nullptr, nullptr, &err);
    g_list_free(objects);
    ASSERT_EQ(n, 1) << (err ? err->message : "");
    g_object_unref(collection);
    g_object_unref(service);
}

TEST(LockedStore, EveryStoreCallFailsAndNothingPrompts) {
    auto ids = fresh_ids();
    store_record(ids);
    lock_default_collection();
    auto read = ts::read_shared_record(ids);
    ASSERT_TRUE(std::holds_alternative<ts::StoreError>(read)) << "a locked keyring is not 'no record'";
    EXPECT_NE(std::get<ts::StoreError>(read).text.find("locked"), std::string::npos);
    EXPECT_TRUE(ts::write_shared_record(ids, ts::SharedRecord::make("u", token('x'))->to_json()));
    EXPECT_TRUE(ts::delete_shared_record(ids));

    // The operations built on the store answer "no-vault", send nothing and stamp nothing.
    server_reset();
    auto folder = fresh_folder("locked");
    auto ctx = make_ctx(folder, ids);
    std::atomic<std::int64_t> last_seen{0};
    auto before = server_requests().size();
    EXPECT_EQ(ts::run_handoff(ctx, base + "/app/pixel-atelier", last_seen).result, ts::Handoff::NoVault);
    auto out = ts::shared_signout(ctx);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().word(), "no-vault");
    EXPECT_EQ(ts::read_signed_out_at(folder), 0) << "no stamp when the store failed";
    EXPECT_EQ(server_requests().size(), before) << "nothing is sent";
    ::testing::internal::CaptureStderr();
    auto mint = ts::signin_mint_task(ctx, "a");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tavro-signin] mint: no-vault\n");
    ASSERT_FALSE(mint);
    EXPECT_EQ(mint.error(), "no-vault");
}
