// fm_preview: media by extension (sent whole up to the media limit), else one read of the text
// window, binary when a zero byte shows early. Pipes, sockets and devices are never opened.
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/fs.hpp"
#include "file_manager/gate.hpp"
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

const weft::Json kBinary = {{"kind", "binary"}};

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

weft::Result<weft::Json> media(const std::string& path, std::string_view mime) {
    Opened file;
    if (auto ok = open_regular(path, file); !ok) return weft::fail(ok.error());
    if (file.special) return kBinary;
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = read(file.fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return weft::fail(os_error(errno));
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    gchar* data = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    weft::Json answer = {{"data", data}, {"kind", "media"}, {"mime", mime}};
    g_free(data);
    return answer;
}

weft::Result<weft::Json> text(const std::string& path, std::uint64_t size) {
    Opened file;
    if (auto ok = open_regular(path, file); !ok) return weft::fail(ok.error());
    if (file.special) return kBinary;
    std::string buf(static_cast<std::size_t>(std::min<std::uint64_t>(size, kTextWindow)), '\0');
    ssize_t n;
    do {
        n = read(file.fd, buf.data(), buf.size());  // one request: only what it delivers is used
    } while (n < 0 && errno == EINTR);
    if (n < 0) return weft::fail(os_error(errno));
    buf.resize(static_cast<std::size_t>(n));
    if (std::string_view(buf).substr(0, kBinaryWindow).find('\0') != std::string_view::npos) return kBinary;
    return weft::Json{{"kind", "text"}, {"text", lossy_utf8(buf)}, {"truncated", static_cast<std::uint64_t>(n) < size}};
}

}  // namespace

weft::Result<weft::Json> fm_preview(const std::string& path) {
    auto meta = resolved_meta(path);
    if (!meta) return weft::fail(os_error(meta.error()));
    if (!meta->regular && !meta->dir) return kBinary;
    if (auto mime = media_type(path); !mime.empty()) {
        if (meta->size > kMediaLimit) return weft::Json{{"kind", "big"}};
        return media(path, mime);
    }
    return text(path, meta->size);
}

void fm_preview_arm(weft::Request&& req) {
    weft::serve(req, weft::key<std::string>("path"), [&](const std::string& path) -> weft::Result<weft::Json> {
        if (auto g = require_file_manager_app(req.app); !g) return weft::fail(g.error());
        return fm_preview(path);
    });
}

}  // namespace tavro::file_manager
