// The further app window: refusals before anything starts, and the argument the new process gets.
// This binary is its own stand-in for the new process (see main_test.cpp).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <tavro/product.hpp>

#include "main/app_window.hpp"
#include "support/request.hpp"

namespace {

namespace fs = std::filesystem;
const std::string kHost(tavro::product::panel_host);

class AppWindow : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tavro-appwin-XXXXXX";
        dir_ = mkdtemp(tmpl);
        record_ = dir_ / "argv";
        setenv("TAVRO_TEST_ARGV_RECORD", record_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TAVRO_TEST_ARGV_RECORD");
        fs::remove_all(dir_);
    }
    // The arguments the started process got, waited for (at most 10 s).
    std::vector<std::string> started_with() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(record_) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(record_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        fs::remove(record_);
        return lines;
    }
    fs::path dir_, record_;
};

TEST_F(AppWindow, RefusalsStartNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://" + kHost + "/app/x", "foreign host refused"},
        {"https://foreign.example.test/app/x", "foreign host refused"},
        {"https://sub." + kHost + "/app/x", "foreign host refused"},
        {"file:///etc/passwd", "foreign host refused"},
        {"mailto:someone@" + kHost, "foreign host refused"},
        {"not an address", "bad address"},
        {"", "bad address"},
        {"https://", "bad address"},
        {"/app/relative", "bad address"},
    };
    for (const auto& [url, text] : cases) {
        auto r = tavro::test::call("tavro_open_app_window", {{"url", url}});
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.answer, "err:" + text) << url;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(AppWindow, StartsThisProgramWithTheNormalisedAddress) {
    std::string upper = kHost;
    for (auto& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    const std::pair<std::string, std::string> cases[] = {
        {"HTTPS://" + upper + "/app/x?y=1#z", "https://" + kHost + "/app/x?y=1#z"},
        {"https://" + kHost + ":8443/a/../b c", "https://" + kHost + ":8443/b%20c"},
        {"https://" + kHost + ":443/", "https://" + kHost + "/"},
    };
    for (const auto& [url, normalised] : cases) {
        auto r = tavro::test::call("tavro_open_app_window", {{"url", url}});
        EXPECT_EQ(r.answer, "ok:null") << url;
        EXPECT_EQ(started_with(), std::vector<std::string>{normalised}) << url;
    }
    // Two calls, two processes.
    EXPECT_EQ(tavro::test::call("tavro_open_app_window", {{"url", "https://" + kHost + "/1"}}).answer, "ok:null");
    EXPECT_EQ(started_with(), std::vector<std::string>{"https://" + kHost + "/1"});
    EXPECT_EQ(tavro::test::call("tavro_open_app_window", {{"url", "https://" + kHost + "/2"}}).answer, "ok:null");
    EXPECT_EQ(started_with(), std::vector<std::string>{"https://" + kHost + "/2"});
}

}  // namespace
