// The image plugin: images from RGBA bytes, PNG, ICO and JPEG, read back; bad input and closed ids.
#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <fstream>

#include "builtins.hpp"

using namespace weft_test;

// The page makes all the calls and sends one object with an "ok:" or "err:" text per case; the
// test body then compares it. Gathering everything first means one failing case does not hide the
// others.
TEST(Image, MadeReadAndRefused) {
    Reports reports;
    const std::string dir = g_dir_make_tmp("weft-image-XXXXXX", nullptr);
    const auto png = encoded_image(3, 2, "png"), ico = encoded_image(16, 16, "ico"), jpeg = encoded_image(5, 4, "jpeg");
    ASSERT_FALSE(png.empty() || ico.empty() || jpeg.empty());
    for (auto [name, bytes] : {std::pair{"a.png", &png}, std::pair{"a.ico", &ico}}) {
        // The temporary stream is closed at the end of this statement, so both files are complete
        // before any page asks for them.
        std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    }
    // 30 bytes keep the 8-byte PNG signature but stop inside the first chunk, which ends at byte
    // 33. The data is thus recognised as PNG and fails in decoding, unlike the five garbage bytes,
    // which match no format.
    const std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 30);
    // The directory and the byte arrays are pasted in as script literals, so the path must hold no
    // quote or backslash.
    const std::string page = call_script() + "<script>const dir = '" + dir + "';\nconst png = " + js_bytes(png) +
                             ", ico = " + js_bytes(ico) + ", jpeg = " + js_bytes(jpeg) + ", truncated = " +
                             js_bytes(truncated) + R"(;
(async () => {
  const { Image } = weft.image;
  const r = {};
  const img = await Image.new(new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]), 2, 1);
  r.size = await show(img.size());
  r.rgba = await show(img.rgba().then((b) => Array.from(b)));
  for (const [name, bytes] of [['png', png], ['ico', ico], ['jpeg', jpeg]])
    r['bytes_' + name] = await show(Image.fromBytes(bytes).then((i) => i.size()));
  for (const name of ['png', 'ico'])
    r['path_' + name] = await show(Image.fromPath(dir + '/a.' + name).then((i) => i.size()));
  r.short = await call('plugin:image|new', { rgba: [1, 2, 3, 4, 5, 6, 7], width: 2, height: 1 });
  r.long = await call('plugin:image|new', { rgba: Array(12).fill(0), width: 1, height: 2 });
  r.zero = await call('plugin:image|new', { rgba: [], width: 0, height: 5 });
  r.huge = await call('plugin:image|new', { rgba: [], width: 2147483648, height: 2147483648 });
  r.device = await call('plugin:image|from_path', { path: '/dev/zero' });
  r.notBytes = await call('plugin:image|new', { rgba: [1, 2, 300, 4], width: 1, height: 1 });
  r.garbage = await call('plugin:image|from_bytes', { bytes: [1, 2, 3, 4, 5] });
  r.truncated = await call('plugin:image|from_bytes', { bytes: truncated });
  r.missing = await call('plugin:image|from_path', { path: dir + '/none.png' });
  await img.close();
  r.closed = await show(img.size());
  r.closeAgain = await show(img.close());
  r.never = await call('plugin:image|rgba', { rid: 987654 });
  report('image', r);
})();
</script>)";
    // No extra commands are needed: the image and resource commands are among the built-in keys
    // that make_context grants.
    auto ctx = make_context({{"/image.html", page}}, reports, {});
    run_app(std::move(ctx), nullptr, [&](weft::App& app) {
        ASSERT_TRUE(app.build_window(page_window("main", "image.html")).has_value());
        auto r = weft::Json::parse(reports.first("image"), nullptr, false);
        ASSERT_TRUE(r.is_object()) << reports.first("image");
        // An image needs width x height x 4 bytes, so 2 x 1 and 1 x 2 both need 8, and the cases
        // send 7 and 12. The huge case is 2^31 x 2^31 x 4 = 2^64, which wraps to 0 in 64 bits and
        // would then match the empty array. /dev/zero has no end, so it must be refused before it
        // is read.
        const std::map<std::string, std::string> want = {
            {"size", R"(ok:{"height":1,"width":2})"},
            {"rgba", "ok:[1,2,3,4,5,6,7,8]"},
            {"bytes_png", R"(ok:{"height":2,"width":3})"},
            {"bytes_ico", R"(ok:{"height":16,"width":16})"},
            {"bytes_jpeg", R"(ok:{"height":4,"width":5})"},
            {"path_png", R"(ok:{"height":2,"width":3})"},
            {"path_ico", R"(ok:{"height":16,"width":16})"},
            {"short", "err:the RGBA data has 7 bytes; a 2 x 1 image needs 8"},
            {"long", "err:the RGBA data has 12 bytes; a 1 x 2 image needs 8"},
            {"zero", "err:an image needs a width and a height above zero"},
            {"huge", "err:a 2147483648 x 2147483648 image is too large"},
            {"device", "err:cannot read the image file `/dev/zero`: it is not a regular file"},
            {"notBytes", "err:invalid args `rgba` for command `plugin:image|new`: expected an array of bytes"},
            {"garbage", "err:the image is not PNG, ICO or JPEG"},
        };
        for (const auto& [k, v] : want) EXPECT_EQ(r.value(k, "<none>"), v) << k;
        // rfind with position 0 tests for a prefix only. What follows it is the decoder's own
        // wording, which is left open.
        EXPECT_EQ(r.value("truncated", "").rfind("err:the image cannot be decoded", 0), 0u) << r.value("truncated", "");
        EXPECT_EQ(r.value("missing", "").rfind("err:cannot read the image file `" + dir + "/none.png`: ", 0), 0u)
            << r.value("missing", "");
        const std::string closed = r.value("closed", "");
        EXPECT_EQ(closed.rfind("err:unknown resource id ", 0), 0u) << closed;
        // Reading a closed image and closing it again must give the same message with the same id,
        // so the second close is refused, not silently accepted.
        EXPECT_EQ(r.value("closeAgain", ""), closed);
        EXPECT_EQ(r.value("never", ""), "err:unknown resource id 987654");
    });
    // g_rmdir removes only an empty directory, so the files go first. A failed ASSERT inside the
    // body leaves only the body, so this still runs.
    for (const char* name : {"a.png", "a.ico"}) g_unlink((dir + "/" + name).c_str());
    g_rmdir(dir.c_str());
}
