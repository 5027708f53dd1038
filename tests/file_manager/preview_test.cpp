// Preview kinds at their boundaries.
#include <sys/stat.h>

#include <glib.h>
#include <gtest/gtest.h>

#include "file_manager/commands.hpp"
#include "fixture.hpp"

namespace fm = tavro::file_manager;
using weft::Json;

namespace {

TEST(Preview, MediaByExtensionUpToTheLimit) {
    fmtest::Tree t;
    t.file("photo.PNG", "\x89PNG\r\n");
    auto png = *fm::fm_preview(t / "photo.PNG");
    EXPECT_EQ(png, Json({{"data", "iVBORw0K"}, {"kind", "media"}, {"mime", "image/png"}}));
    t.file("pic.svg", "<svg/>");
    EXPECT_EQ((*fm::fm_preview(t / "pic.svg"))["mime"], "image/svg+xml");
    t.file("a.Jpeg", "x");
    EXPECT_EQ((*fm::fm_preview(t / "a.Jpeg"))["mime"], "image/jpeg");

    std::string exact(fm::kMediaLimit, 'm');
    t.file("exact.mp4", exact);
    auto whole = *fm::fm_preview(t / "exact.mp4");
    ASSERT_EQ(whole["kind"], "media");
    gsize len = 0;
    guchar* decoded = g_base64_decode(whole["data"].get<std::string>().c_str(), &len);
    EXPECT_EQ(len, exact.size());
    g_free(decoded);
    t.file("over.mp4", exact + "m");
    EXPECT_EQ(*fm::fm_preview(t / "over.mp4"), Json({{"kind", "big"}}));

    // A name that is an extension alone is no media.
    t.file("png", "plain");
    t.file(".png", "plain");
    EXPECT_EQ((*fm::fm_preview(t / "png"))["kind"], "text");
    EXPECT_EQ((*fm::fm_preview(t / ".png"))["kind"], "text");
    t.link("linked.png", t / "photo.PNG");  // links are followed
    EXPECT_EQ((*fm::fm_preview(t / "linked.png"))["data"], "iVBORw0K");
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
        auto got = fm::fm_preview(t / c.name);
        ASSERT_TRUE(got) << c.name << ": " << got.error();
        EXPECT_EQ(*got, c.answer) << c.name;
    }
}

TEST(Preview, ErrorsAndSpecialFiles) {
    fmtest::Tree t;
    EXPECT_EQ(fm::fm_preview(t / "missing").error(), "No such file or directory (os error 2)");
    t.dir("folder");
    t.dir("folder.png");
    EXPECT_EQ(fm::fm_preview(t / "folder").error(), "Is a directory (os error 21)");
    EXPECT_EQ(fm::fm_preview(t / "folder.png").error(), "Is a directory (os error 21)");
    // Opening a pipe with no writer would block: it is never opened.
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((t / "pipe.mp3").c_str(), 0644), 0);
    EXPECT_EQ(*fm::fm_preview(t / "pipe"), Json({{"kind", "binary"}}));
    EXPECT_EQ(*fm::fm_preview(t / "pipe.mp3"), Json({{"kind", "binary"}}));
    EXPECT_EQ(*fm::fm_preview("/dev/null"), Json({{"kind", "binary"}}));
}

}  // namespace
