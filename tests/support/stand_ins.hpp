// Stand-in programs first on PATH that record each run's arguments.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tavro::test {

// A private folder with stand-in programs; PATH is that folder alone while it lives, so a
// program without a stand-in cannot be found.
class StandInPath {
public:
    StandInPath() {
        char tmpl[] = "/tmp/tavro-standins-XXXXXX";
        dir_ = mkdtemp(tmpl);
        log_ = dir_ / "calls.log";
        const char* old = std::getenv("PATH");
        old_path_ = old ? old : "";
        setenv("PATH", dir_.c_str(), 1);
    }
    ~StandInPath() {
        setenv("PATH", old_path_.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    StandInPath(const StandInPath&) = delete;
    StandInPath& operator=(const StandInPath&) = delete;

    // A program that records its name and arguments, then runs `tail` (shell text).
    void add(const std::string& name, const std::string& tail = "exit 0") {
        auto path = dir_ / name;
        std::ofstream out(path);
        out << "#!/bin/sh\n"
            << "{ printf '%s' '" << name << "'; for a in \"$@\"; do printf '\\037%s' \"$a\"; done; printf '\\036'; } >> '"
            << log_.string() << "'\n"
            << tail << "\n";
        out.close();
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    void remove(const std::string& name) { std::filesystem::remove(dir_ / name); }
    const std::filesystem::path& dir() const { return dir_; }

    // Every recorded run: the program name, then its arguments. A run still writing its record
    // (no terminator yet) is not counted.
    std::vector<std::vector<std::string>> calls() const {
        std::ifstream in(log_);
        std::stringstream all;
        all << in.rdbuf();
        std::vector<std::vector<std::string>> out;
        std::string text = all.str(), record;
        const auto complete = text.rfind('\036');
        text.resize(complete == std::string::npos ? 0 : complete + 1);
        std::istringstream records(text);
        while (std::getline(records, record, '\036')) {
            std::vector<std::string> argv;
            std::string field;
            std::istringstream fields(record);
            while (std::getline(fields, field, '\037')) argv.push_back(field);
            if (!record.empty() && record.back() == '\037') argv.emplace_back();
            out.push_back(std::move(argv));
        }
        return out;
    }
    // Waits (at most 10 s) until `count` runs were recorded.
    std::vector<std::vector<std::string>> wait_calls(std::size_t count) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto c = calls();
        while (c.size() < count && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            c = calls();
        }
        return c;
    }
    void clear_log() { std::filesystem::remove(log_); }

private:
    std::filesystem::path dir_, log_;
    std::string old_path_;
};

}  // namespace tavro::test
