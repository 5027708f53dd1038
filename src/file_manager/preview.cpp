// fm_preview: media by extension (sent whole up to the media limit), else one read of the text
// window, binary when a zero byte shows early. Pipes, sockets and devices are never opened. The
// answers are written as JSON text.
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <weft/json_text.hpp>

#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/fs.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/lane.hpp"
#include "file_manager/path_parts.hpp"
#include "file_manager/text.hpp"
#include "platform/process.hpp"

namespace tavro::file_manager {

namespace {

struct MediaRow {
    std::string_view ext, mime;
};
constexpr MediaRow kMedia[] = {
    {"png", "image/png"},        {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},   {"gif", "image/gif"},
    {"bmp", "image/bmp"},        {"webp", "image/webp"},     {"avif", "image/avif"},   {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},     {"pdf", "application/pdf"}, {"mp3", "audio/mpeg"},    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},        {"mp4", "video/mp4"},       {"webm", "video/webm"},
};

std::string_view media_type(std::string_view path) {
    auto ext = extension(path);
    if (!ext) return {};
    std::string key = lower(lossy_utf8(*ext));
    for (const auto& row : kMedia)
        if (row.ext == key) return row.mime;
    return {};
}

std::string os_error(int e) { return platform::os_error_text(e); }

weft::JsonText binary() { return {R"({"kind":"binary"})"}; }

// An open regular file; `special` when what was opened is no regular file after all.
struct Opened {
    int fd = -1;
    bool special = false;
    ~Opened() {
        if (fd >= 0) close(fd);
    }
};

weft::Status open_regular(const std::string& path, Opened& out) {
    out.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (out.fd < 0) return weft::fail(os_error(errno));
    struct stat st {};
    if (fstat(out.fd, &st) != 0) return weft::fail(os_error(errno));
    if (S_ISDIR(st.st_mode)) return weft::fail(os_error(EISDIR));
    out.special = !S_ISREG(st.st_mode);
    return {};
}

// Up to `size` bytes, the size measured before: a file that grows meanwhile (or one whose
// reported size is no measure of what it holds) is never read past it.
weft::Result<std::string> read_up_to(int fd, std::uint64_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return weft::fail(os_error(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// The base64 text needs no escaping: it is encoded straight into the answer between its quotes.
weft::Result<weft::JsonText> media(const std::string& path, std::string_view mime, std::uint64_t size) {
    Opened file;
    if (auto ok = open_regular(path, file); !ok) return weft::fail(ok.error());
    if (file.special) return binary();
    auto bytes = read_up_to(file.fd, size);
    if (!bytes) return weft::fail(std::move(bytes).error());
    close(std::exchange(file.fd, -1));

    constexpr std::string_view head = R"({"data":")";
    std::string out;
    // What g_base64_encode_step may write for this many bytes, and the close's last group.
    const std::size_t room = (bytes->size() / 3 + 1) * 4 + 4 + 4;
    out.resize(head.size() + room);
    std::memcpy(out.data(), head.data(), head.size());
    auto* dst = reinterpret_cast<gchar*>(out.data() + head.size());
    gint state = 0, save = 0;
    gsize n = g_base64_encode_step(reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), FALSE, dst, &state,
                                   &save);
    n += g_base64_encode_close(FALSE, dst + n, &state, &save);
    out.resize(head.size() + n);
    out += R"(","kind":"media","mime":)";
    weft::append_json_string(out, mime);
    out += '}';
    return weft::JsonText{std::move(out)};
}

weft::Result<weft::JsonText> text(const std::string& path, std::uint64_t size) {
    Opened file;
    if (auto ok = open_regular(path, file); !ok) return weft::fail(ok.error());
    if (file.special) return binary();
    std::string buf(static_cast<std::size_t>(std::min<std::uint64_t>(size, kTextWindow)), '\0');
    ssize_t n;
    do {
        n = read(file.fd, buf.data(), buf.size());  // one request: only what it delivers is used
    } while (n < 0 && errno == EINTR);
    if (n < 0) return weft::fail(os_error(errno));
    buf.resize(static_cast<std::size_t>(n));
    if (std::string_view(buf).substr(0, kBinaryWindow).find('\0') != std::string_view::npos) return binary();
    std::string out = R"({"kind":"text","text":)";
    weft::append_json_string(out, lossy_utf8(buf));
    out += static_cast<std::uint64_t>(n) < size ? R"(,"truncated":true})" : R"(,"truncated":false})";
    return weft::JsonText{std::move(out)};
}

}  // namespace

weft::Result<weft::JsonText> fm_preview(const std::string& path) {
    auto meta = resolved_meta(path);
    if (!meta) return weft::fail(os_error(meta.error()));
    if (!meta->regular && !meta->dir) return binary();
    if (auto mime = media_type(path); !mime.empty()) {
        if (meta->size > kMediaLimit) return weft::JsonText{R"({"kind":"big"})"};
        return media(path, mime, meta->size);
    }
    return text(path, meta->size);
}

void fm_preview_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, tavro::os_key("path"),
                        [](const weft::App& app, const std::string& path) -> weft::Result<weft::JsonText> {
                            if (auto g = require_file_manager_app(app); !g) return weft::fail(g.error());
                            return fm_preview(path);
                        });
}

}  // namespace tavro::file_manager
