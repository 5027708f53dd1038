// A scratch tree on a real disk (the build folder), removed when the test ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace fmtest {

namespace fs = std::filesystem;

inline std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Tree {
public:
    // mkdtemp writes the chosen name over the six X's in place, so the template has to be a
    // writable string. Each Tree gets a folder of its own, and the scratch folder must exist
    // first.
    Tree() {
        fs::create_directories(TAVRO_FM_SCRATCH);
        std::string tmpl = std::string(TAVRO_FM_SCRATCH) + "/tree-XXXXXX";
        root_ = mkdtemp(tmpl.data());
    }
    // The error_code overloads keep a failed cleanup from throwing out of the destructor. A folder
    // is made accessible before the iterator steps into it. Links are passed over because chmod
    // would act on their targets.
    ~Tree() {
        std::error_code ec;
        // Read-only folders made by a test must not keep their contents.
        for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it); it.increment(ec))
            if (!it->is_symlink()) chmod(it->path().c_str(), 0700);
        fs::remove_all(root_, ec);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // The path must be relative: joining one that starts with a slash would drop the root.
    std::string operator/(const std::string& rel) const { return (root_ / rel).string(); }
    const fs::path& root() const { return root_; }
    std::string str() const { return root_.string(); }

    std::string file(const std::string& rel, const std::string& bytes = "") const {
        auto p = root_ / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string dir(const std::string& rel) const {
        fs::create_directories(root_ / rel);
        return (root_ / rel).string();
    }
    std::string link(const std::string& rel, const std::string& target) const {
        fs::create_directories((root_ / rel).parent_path());
        // The target is stored as given and need not exist, which lets tests make dangling links.
        fs::create_symlink(target, root_ / rel);
        return (root_ / rel).string();
    }

private:
    fs::path root_;
};

}  // namespace fmtest
