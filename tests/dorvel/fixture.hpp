// A headless application with both download slots and a temporary folder of its own (TMPDIR).
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dorvel/download_slot.hpp"
#include "support/request.hpp"

namespace tavro::test {

namespace fs = std::filesystem;

inline std::string b64(const std::string& bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline unsigned mode_of(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class SlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tavro-dorvel-test-XXXXXX";
        tmp_ = mkdtemp(tmpl);
        const char* old = std::getenv("TMPDIR");
        had_tmpdir_ = old != nullptr;
        if (old) old_tmpdir_ = old;
        setenv("TMPDIR", tmp_.c_str(), 1);
        app_.manage(update_);
        app_.manage(catalog_);
    }
    void TearDown() override {
        if (had_tmpdir_)
            setenv("TMPDIR", old_tmpdir_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ec;
        fs::remove_all(tmp_, ec);
    }

    // The answer ("ok:<json>" / "err:<text>"); `now` for the quick commands, `later` for the
    // spawned ones: both wait for it, as the transfer commands answer from their lane.
    std::string now(const std::string& name, weft::Json args = weft::Json::object()) {
        auto called = call(name, std::move(args), app_);
        EXPECT_TRUE(called.handled) << name;
        return called.box->wait();
    }
    std::string later(const std::string& name, weft::Json args = weft::Json::object()) {
        auto called = call(name, std::move(args), app_);
        EXPECT_TRUE(called.handled) << name;
        return called.box->wait();
    }

    fs::path catalog_dir() const { return tmp_ / "tavro-dorvel"; }
    fs::path update_dir() const { return tmp_ / "tavro-update"; }
    static std::string quoted(const fs::path& p) { return weft::Json(p.string()).dump(); }

    fs::path tmp_;
    weft::App app_ = weft::make_headless_app(weft::Context{});
    std::shared_ptr<UpdateSlot> update_ = std::make_shared<UpdateSlot>();
    std::shared_ptr<CatalogSlot> catalog_ = std::make_shared<CatalogSlot>();

private:
    bool had_tmpdir_ = false;
    std::string old_tmpdir_;
};

}  // namespace tavro::test
