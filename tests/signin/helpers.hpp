// Shared fixtures of the sign-in tests: a private folder, a private credential entry and the
// test server's scripted replies.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shared_signin/signin.hpp"

namespace signin_test {

namespace fs = std::filesystem;
using nlohmann::json;
namespace ts = tavro::shared_signin;

inline const std::string base = TAVRO_SIGNIN_TEST_BASE;

inline std::string test_dir() {
    const char* d = std::getenv("TAVRO_TEST_DIR");
    return d ? d : fs::temp_directory_path().string();
}

// A fresh folder under the run folder.
inline fs::path fresh_folder(const std::string& name) {
    static std::atomic<int> n{0};
    auto p = fs::path(test_dir()) / "signin-tests" / (name + "-" + std::to_string(++n));
    fs::remove_all(p);
    fs::create_directories(p.parent_path());
    return p;
}

// A credential identity of its own for each test, so tests never see each other's entries.
inline ts::CredentialIds fresh_ids() {
    static std::atomic<int> n{0};
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "t";
    return ts::CredentialIds{"test.tavro.desktop.signin." + name + "." + std::to_string(++n), "shared"};
}

inline std::string token(char c, std::size_t n = 32) { return std::string(n, c); }

inline bool server_control(const json& replies) {
    auto reply = ts::signin_http_client().post(base + "/__control", {}, replies.dump());
    return reply && reply->status == 200;
}
inline void server_reset() {
    auto reply = ts::signin_http_client().post(base + "/__control/reset", {}, "");
    ASSERT_TRUE(reply && reply->status == 200) << "test server not reachable";
}

// The server's log of web-service requests.
inline std::vector<json> server_requests() {
    std::ifstream in(fs::path(test_dir()) / "reports" / "requests.jsonl");
    std::vector<json> out;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(json::parse(line, nullptr, false));
    return out;
}
inline std::vector<json> server_requests_to(const std::string& path) {
    std::vector<json> out;
    for (auto& r : server_requests())
        if (r.value("path", "") == path) out.push_back(r);
    return out;
}

// The last request to `path`, or an empty object when there was none.
inline json last_request_to(const std::string& path) {
    auto all = server_requests_to(path);
    return all.empty() ? json::object() : all.back();
}

inline ts::SigninCtx make_ctx(const fs::path& folder, ts::CredentialIds ids) {
    return ts::SigninCtx{std::move(ids), ts::signin_http_client(), folder, std::chrono::milliseconds(3000), base};
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Stores a valid record and answers it.
inline ts::SharedRecord store_record(const ts::CredentialIds& ids, const std::string& user = "user-1",
                                     const std::string& refresh = std::string(32, 'r')) {
    auto rec = ts::SharedRecord::make(user, refresh);
    EXPECT_TRUE(rec);
    EXPECT_FALSE(ts::write_shared_record(ids, rec->to_json()));
    return *rec;
}

inline std::optional<ts::SharedRecord> stored(const ts::CredentialIds& ids) {
    auto r = ts::read_shared_record(ids);
    if (auto* rec = std::get_if<ts::SharedRecord>(&r)) return *rec;
    return std::nullopt;
}

// Locks the session's default collection (store_test.cpp).
void lock_default_collection();

}  // namespace signin_test
