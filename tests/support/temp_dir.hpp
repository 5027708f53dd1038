// A temporary folder under /tmp, removed with everything in it when the value ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tavro::test {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/tavro-test-XXXXXX";
        root_ = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::string str() const { return root_.string(); }
    std::string at(const std::string& rel) const { return (root_ / rel).string(); }

    // Writes `content` at `rel` (folders on the way made), answers its path.
    std::string write(const std::string& rel, const std::string& content) const {
        const auto file = root_ / rel;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }
    std::string mkdir(const std::string& rel) const {
        std::filesystem::create_directories(root_ / rel);
        return (root_ / rel).string();
    }
    // A symbolic link at `rel` pointing at `target` (as written).
    void link(const std::string& rel, const std::string& target) const {
        const auto file = root_ / rel;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::create_symlink(target, file);
    }

private:
    std::filesystem::path root_;
};

}  // namespace tavro::test
