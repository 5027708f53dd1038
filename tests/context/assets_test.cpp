#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <tavro/assets.hpp>
#include <tavro/product.hpp>

namespace a = tavro::assets;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string as_text(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

struct Asset {
    const char* key;
    std::string source;
};

// In slot order.
const std::array<Asset, 4> kAssets = {{
    {"/index.html", TAVRO_CONTEXT_ASSETS "/index.html"},
    {"/icon.png", TAVRO_CONTEXT_ASSETS "/icon.png"},
    {"/vazirmatn.woff2", TAVRO_CONTEXT_ASSETS "/vazirmatn.woff2"},
    {"/splash.html", TAVRO_FRONTEND_DIR "/splash.html"},  // generated per panel
}};

std::string hex128(const a::Hash128& h) {
    std::string out;
    for (std::uint64_t half : {h.h1, h.h2})
        for (int i = 0; i < 8; ++i) {
            char buf[3];
            std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>((half >> (8 * i)) & 0xff));
            out += buf;
        }
    return out;
}

}  // namespace

TEST(SipHash, ReferenceVectors128) {
    // SipHash-2-4-128, key 00..0f, messages 00..(n-1).
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    std::string msg;
    for (int i = 0; i < 15; ++i) msg.push_back(static_cast<char>(i));
    EXPECT_EQ(hex128(a::siphash128(k0, k1, "", 2, 4)), "a3817f04ba25a8e66df67214c7550293");
    EXPECT_EQ(hex128(a::siphash128(k0, k1, msg, 2, 4)), "5493e99933b0a8117e08ec0f97cfc3d9");
}

TEST(AssetTable, KeysTakeTheirSlots) {
    for (std::size_t i = 0; i < kAssets.size(); ++i) EXPECT_EQ(a::slot_of(kAssets[i].key), i) << kAssets[i].key;
}

TEST(AssetTable, EachEntryIsTheFileByteForByte) {
    auto table = a::make_asset_table();
    for (const auto& asset : kAssets) {
        const std::string want = read_file(asset.source);
        auto first = table->get(asset.key);
        ASSERT_TRUE(first) << asset.key;
        EXPECT_EQ(as_text(*first), want) << asset.key;
        auto again = table->get(asset.key);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *first) << asset.key;
    }
    EXPECT_EQ(table->get("/icon.png")->size(), read_file(TAVRO_CONTEXT_ASSETS "/icon.png").size());
}

TEST(AssetTable, OtherKeysAreMissing) {
    auto table = a::make_asset_table();
    for (const char* key : {"/Index.html", "index.html", "/splash.htm", "/", "", "/icon.png/", "/INDEX.HTML"})
        EXPECT_FALSE(table->get(key)) << key;
    EXPECT_FALSE(table->get(std::string_view("/index.html\0", 12)));
}

TEST(AssetTable, IterateGivesStoredStreamsInSlotOrder) {
    auto table = a::make_asset_table();
    std::vector<std::string> keys;
    table->iterate([&](std::string_view key, std::string_view stored) {
        keys.emplace_back(key);
        auto plain = table->get(key);
        ASSERT_TRUE(plain);
        EXPECT_NE(stored, as_text(*plain)) << "stored bytes should be the compressed stream";
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"/index.html", "/icon.png", "/vazirmatn.woff2", "/splash.html"}));
    EXPECT_TRUE(table->csp_hashes("/splash.html").empty());
    EXPECT_TRUE(table->csp_hashes("/index.html").empty());
}

TEST(Assets, IconPngHasTheExpectedChunks) {
    const std::string png = read_file(TAVRO_CONTEXT_ASSETS "/icon.png");
    ASSERT_GT(png.size(), 33u);
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    std::vector<std::string> chunks;
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t len = be32(at);
        chunks.push_back(png.substr(at + 4, 4));
        if (chunks.back() == "IHDR") {
            EXPECT_EQ(be32(at + 8), 256u);
            EXPECT_EQ(be32(at + 12), 256u);
            EXPECT_EQ(png[at + 16], 8);  // bit depth
            EXPECT_EQ(png[at + 17], 6);  // RGBA
            EXPECT_EQ(png[at + 20], 0);  // not interlaced
        }
        if (chunks.back() == "bKGD") {
            EXPECT_EQ(png.substr(at + 8, 6), std::string("\0\xff\0\xff\0\xff", 6));
        }
        at += 12 + len;
    }
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "bKGD", "IDAT", "IDAT", "IEND"}));
}

TEST(Assets, DefaultIconIsTheSmallIcon) {
    EXPECT_EQ(a::default_icon_rgba().size(), 1024u);
    EXPECT_EQ(a::default_icon_rgba(), read_file(TAVRO_CONTEXT_ASSETS "/icon-16.rgba"));
}

TEST(Assets, SplashCarriesThePanelNames) {
    const std::string splash = read_file(TAVRO_FRONTEND_DIR "/splash.html");
    const std::string fa(tavro::product::display_name_fa), en(tavro::product::display_name_en);
    EXPECT_NE(splash.find("<title>" + fa + "</title>"), std::string::npos);
    EXPECT_NE(splash.find("<h1 id=\"n\">" + fa + "</h1>"), std::string::npos);
    // The small print's first word holds a zero-width non-joiner.
    EXPECT_NE(splash.find("<small id=\"e\">\u0632\u06CC\u0633\u062A\u200C\u0628\u0648\u0645 Tavro</small>"),
              std::string::npos);
    EXPECT_NE(splash.find("textContent = \"" + en + "\""), std::string::npos);
    EXPECT_NE(splash.find("document.title = \"" + en + "\""), std::string::npos);
    EXPECT_EQ(splash.find("@TAVRO_"), std::string::npos);
}
