// Preview kinds at their boundaries.
#include <sys/stat.h>

#include <glib.h>
#include <gtest/gtest.h>

#include "file_manager/commands.hpp"
#include "fixture.hpp"

namespace fm = tavro::file_manager;
using weft::Json;

namespace {

// The answer's text read back; it must be exactly what the value's dump would have written.
Json answer_of(const weft::Result<weft::JsonText>& r) {
    if (!r) return Json("error: " + r.error());
    auto value = Json::parse(r->text);
    EXPECT_EQ(value.dump(-1, ' ', false, Json::error_handler_t::replace), r->text);
    return value;
}
weft::Result<Json> preview(const std::string& path) {
    auto r = fm::fm_preview(path);
    if (!r) return weft::fail(r.error());
    return answer_of(r);
}

TEST(Preview, MediaByExtensionUpToTheLimit) {
    fmtest::Tree t;
    t.file("photo.PNG", "\x89PNG\r\n");
    auto png = *preview(t / "photo.PNG");
    EXPECT_EQ(png, Json({{"data", "iVBORw0K"}, {"kind", "media"}, {"mime", "image/png"}}));
    t.file("pic.svg", "<svg/>");
    EXPECT_EQ((*preview(t / "pic.svg"))["mime"], "image/svg+xml");
    t.file("a.Jpeg", "x");
    EXPECT_EQ((*preview(t / "a.Jpeg"))["mime"], "image/jpeg");

    std::string exact(fm::kMediaLimit, 'm');
    t.file("exact.mp4", exact);
    auto whole = *preview(t / "exact.mp4");
    ASSERT_EQ(whole["kind"], "media");
    gsize len = 0;
    guchar* decoded = g_base64_decode(whole["data"].get<std::string>().c_str(), &len);
    EXPECT_EQ(len, exact.size());
    g_free(decoded);
    t.file("over.mp4", exact + "m");
    EXPECT_EQ(*preview(t / "over.mp4"), Json({{"kind", "big"}}));

    // A name that is an extension alone is no media.
    t.file("png", "plain");
    t.file(".png", "plain");
    EXPECT_EQ((*preview(t / "png"))["kind"], "text");
    EXPECT_EQ((*preview(t / ".png"))["kind"], "text");
    t.link("linked.png", t / "photo.PNG");  // links are followed
    EXPECT_EQ((*preview(t / "linked.png"))["data"], "iVBORw0K");
}

TEST(Preview, TextWindowZeroTestAndInvalidBytes) {
    fmtest::Tree t;
    struct Case {
        const char* name;
        std::string bytes;
        Json answer;
    };
    std::string zero_at_7999(8000, 'a');
    zero_at_7999[7999] = '\0';
    std::string zero_at_8000(8001, 'a');
    zero_at_8000[8000] = '\0';
    std::string long_text(300000, 'x');
    std::string cut(fm::kTextWindow - 1, 'y');
    cut += "\xE2\x82\xAC tail";  // the euro sign starts at the window's last byte
    const Case cases[] = {
        {"empty", "", {{"kind", "text"}, {"text", ""}, {"truncated", false}}},
        {"z7999", zero_at_7999, {{"kind", "binary"}}},
        {"z8000", zero_at_8000, {{"kind", "text"}, {"text", zero_at_8000}, {"truncated", false}}},
        {"long", long_text, {{"kind", "text"}, {"text", long_text.substr(0, fm::kTextWindow)}, {"truncated", true}}},
        {"cut", cut, {{"kind", "text"}, {"text", cut.substr(0, fm::kTextWindow - 1) + "\xEF\xBF\xBD"}, {"truncated", true}}},
        {"latin1", "caf\xE9 cr\xE8me", {{"kind", "text"}, {"text", "caf\xEF\xBF\xBD cr\xEF\xBF\xBDme"}, {"truncated", false}}},
    };
    for (const auto& c : cases) {
        t.file(c.name, c.bytes);
        auto got = preview(t / c.name);
        ASSERT_TRUE(got) << c.name << ": " << got.error();
        EXPECT_EQ(*got, c.answer) << c.name;
    }
}

TEST(Preview, ErrorsAndSpecialFiles) {
    fmtest::Tree t;
    EXPECT_EQ(preview(t / "missing").error(), "No such file or directory (os error 2)");
    t.dir("folder");
    t.dir("folder.png");
    EXPECT_EQ(preview(t / "folder").error(), "Is a directory (os error 21)");
    EXPECT_EQ(preview(t / "folder.png").error(), "Is a directory (os error 21)");
    // Opening a pipe with no writer would block: it is never opened.
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((t / "pipe.mp3").c_str(), 0644), 0);
    EXPECT_EQ(*preview(t / "pipe"), Json({{"kind", "binary"}}));
    EXPECT_EQ(*preview(t / "pipe.mp3"), Json({{"kind", "binary"}}));
    EXPECT_EQ(*preview("/dev/null"), Json({{"kind", "binary"}}));
}

// A media file is read up to the size measured before the read, never to wherever its end has
// moved since: this process's status file measures 0 bytes yet reads as text.
TEST(Preview, MediaReadStopsAtTheMeasuredSize) {
    fmtest::Tree t;
    t.link("status.png", "/proc/self/status");
    ASSERT_EQ(fmtest::fs::file_size(t / "status.png"), 0u);
    EXPECT_EQ(*preview(t / "status.png"), Json({{"data", ""}, {"kind", "media"}, {"mime", "image/png"}}));
    t.file("five.gif", "12345");
    EXPECT_EQ((*preview(t / "five.gif"))["data"], "MTIzNDU=");
}

}  // namespace
