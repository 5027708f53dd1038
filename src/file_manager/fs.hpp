// The file system as this group needs it. On Linux: hidden is the leading dot (a matter of the
// name, see entry.cpp), read-only is no write permission for anyone, links are symbolic links and
// "created" is the birth time when the file system keeps one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <weft/result.hpp>

// has_nul and nul_refusal: a path holding a NUL byte, which no system call can take.
#include "base/arm.hpp"

namespace tavro::file_manager {

struct Meta {
    bool dir = false;      // a folder (never true for a link described as itself)
    bool link = false;     // a symbolic link
    bool regular = false;  // a regular file
    bool readonly = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;               // seconds since 1970 (negative before)
    std::optional<std::int64_t> created;     // none when the file system keeps no birth time
    mode_t mode = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

// The entry's own metadata (a link as itself) and the resolved one (links followed); the error is
// the errno. `dir_fd` >= 0 reads `name` inside that open folder.
weft::Result<Meta, int> own_meta(const std::string& path);
weft::Result<Meta, int> resolved_meta(const std::string& path);
weft::Result<Meta, int> own_meta_at(int dir_fd, const char* name);
weft::Result<Meta, int> resolved_meta_at(int dir_fd, const char* name);
inline bool exists(const std::string& path) { return own_meta(path).has_value(); }

// One folder's listing, read one entry at a time ("." and ".." left out).
class Listing {
public:
    struct Item {
        const char* name;    // valid until the next call
        std::optional<bool> folder;  // the listing's own word: a folder and not a link; none when it does not say
    };
    // Fails with the system's error text.
    static weft::Result<Listing> open(const std::string& path);
    std::optional<Item> next();
    int fd() const;  // the folder's descriptor, for the *_at readers

private:
    struct Dir;
    explicit Listing(std::shared_ptr<Dir> dir) : dir_(std::move(dir)) {}
    std::shared_ptr<Dir> dir_;
};

// A new empty file, created exclusively: an entry already there (made since a free-name test, say)
// is never emptied; EEXIST's text instead.
weft::Status create_empty_file(const std::string& path);

// The folder (and any missing parents) made, an existing folder accepted.
weft::Status create_folders(const std::string& path);

}  // namespace tavro::file_manager
