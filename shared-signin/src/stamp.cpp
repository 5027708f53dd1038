// The sign-out stamp "signed-out-at": a decimal millisecond time that only grows.
#include <cerrno>
#include <charconv>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared_signin/folder.hpp"
#include "shared_signin/record.hpp"
#include "shared_signin/text.hpp"

namespace tavro::shared_signin {
namespace {

// The file's text when it is a regular file of this user's; a stamp planted by another is none.
std::optional<std::string> read_own_file(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

std::int64_t parse_stamp(std::string_view text) {
    if (!is_valid_utf8(text)) return 0;
    text = trim_unicode_space(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    for (char c : text)
        if (c < '0' || c > '9') return 0;
    // Parsed with its sign, so the lowest value fits.
    std::string digits = (negative ? "-" : "") + std::string(text);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

std::int64_t read_signed_out_at(const std::filesystem::path& folder) {
    // A folder that is not our own, or that others can write, has no stamp for us.
    if (!check_signin_folder(folder)) return 0;
    auto text = read_own_file(folder / "signed-out-at");
    return text ? parse_stamp(*text) : 0;
}

std::int64_t next_stamp(std::int64_t old, std::int64_t now) {
    std::int64_t bumped = old == std::numeric_limits<std::int64_t>::max() ? old : old + 1;
    return now > bumped ? now : bumped;
}

void write_signed_out_at(const std::filesystem::path& folder) {
    if (!ensure_signin_folder(folder)) return;
    std::int64_t value = next_stamp(read_signed_out_at(folder), now_unix_ms());
    std::string text = std::to_string(value) + "\n";
    // Write beside and rename over, so a reader never sees a half-written stamp.
    auto target = folder / "signed-out-at";
    auto temp = folder / ("signed-out-at.tmp." + std::to_string(::getpid()));
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace tavro::shared_signin
