// What the rest of the shell relies on, beyond the conformance table.
#include <gtest/gtest.h>

#include <url/url.hpp>

namespace {

using tavro::url::parse;

TEST(Url, LowerCasesSchemeAndHost) {
    auto u = parse("HTTPS://PANEL.Tavro.TEST/x");
    // ASSERT rather than EXPECT, because a failed parse leaves nothing to dereference and the test
    // must return before the first u->.
    ASSERT_TRUE(u);
    EXPECT_EQ(u->scheme(), "https");
    EXPECT_EQ(u->host(), "panel.tavro.test");
    EXPECT_EQ(u->href(), "https://panel.tavro.test/x");
    EXPECT_EQ(u->pathname(), "/x");
    EXPECT_TRUE(u->is_special());
}

TEST(Url, MailtoHasNoHostAndAnOpaquePath) {
    auto u = parse("mailto:x");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->scheme(), "mailto");
    // The host is absent here, which is a different state from being present but empty.
    EXPECT_FALSE(u->host());
    EXPECT_TRUE(u->has_opaque_path());
    EXPECT_EQ(u->pathname(), "x");
    // An opaque origin serialises to the four-letter string "null", not to a null value.
    EXPECT_EQ(u->origin(), "null");
}

TEST(Url, SpecialSchemeWithoutHostFails) {
    EXPECT_FALSE(parse("https://"));
    // Credentials do not stand in for a host: after "user@" the host is still empty.
    EXPECT_FALSE(parse("https://user@"));
    // 99999 is above 65535, the largest port that fits in 16 bits.
    EXPECT_FALSE(parse("https://a.b:99999/"));
    EXPECT_FALSE(parse(""));
    EXPECT_FALSE(parse("no scheme"));
}

TEST(Url, OriginKeepsANonDefaultPortOnly) {
    auto u = parse("https://a.b:8443/x");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->origin(), "https://a.b:8443");
    EXPECT_EQ(u->port(), 8443);

    // 443 is the default for https, so parsing drops it: port() is empty and href() no longer
    // shows it, even though the input spelled it out.
    auto d = parse("https://a.b:443/x");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->origin(), "https://a.b");
    EXPECT_FALSE(d->port());
    EXPECT_EQ(d->href(), "https://a.b/x");

    auto f = parse("file:///etc/hosts");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->origin(), "null");
}

TEST(Url, ComponentsWithoutTheirSeparators) {
    auto u = parse("https://us%20er:pw@h.test:8080/a/b?q=1#frag");
    ASSERT_TRUE(u);
    // Percent-escapes stay encoded, so a caller that needs the raw name has to decode "%20"
    // itself.
    EXPECT_EQ(u->username(), "us%20er");
    EXPECT_EQ(u->password(), "pw");
    EXPECT_EQ(u->host(), "h.test");
    EXPECT_EQ(u->query(), "q=1");
    EXPECT_EQ(u->fragment(), "frag");
    EXPECT_EQ(u->search(), "?q=1");
    EXPECT_EQ(u->hash(), "#frag");

    // A bare "?" or "#" gives a component that is present but empty, while search() and hash()
    // return "" without the separator. Only query() and fragment() can tell this from the URL
    // below, which has neither.
    auto empty = parse("https://h.test/?#");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->query(), "");
    EXPECT_EQ(empty->fragment(), "");
    EXPECT_EQ(empty->search(), "");
    EXPECT_EQ(empty->hash(), "");

    auto none = parse("https://h.test/");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->query());
    EXPECT_FALSE(none->fragment());
}

TEST(Url, ResolvesAgainstABase) {
    auto base = parse("https://panel.tavro.test/app/index.html?x#y");
    ASSERT_TRUE(base);
    // Relative paths replace the last segment, so "../up" loses both "index.html" and "app". "?q"
    // keeps the path but drops the base's query and fragment, and "#f" keeps "?x" as well.
    struct Case {
        const char* input;
        const char* href;
    } cases[] = {
        {"other.html", "https://panel.tavro.test/app/other.html"},
        {"../up", "https://panel.tavro.test/up"},
        {"/root", "https://panel.tavro.test/root"},
        {"?q", "https://panel.tavro.test/app/index.html?q"},
        {"#f", "https://panel.tavro.test/app/index.html?x#f"},
        {"//elsewhere.test/p", "https://elsewhere.test/p"},
        {"wss://h.test", "wss://h.test/"},
    };
    for (const auto& c : cases) {
        auto u = parse(c.input, &*base);
        ASSERT_TRUE(u) << c.input;
        EXPECT_EQ(u->href(), c.href) << c.input;
    }
}

TEST(Url, InvalidUtf8IsReplacedNotPassedThrough) {
    // 0xFF is never valid in UTF-8 and 0xC3 lacks its continuation byte, so each becomes U+FFFD,
    // whose UTF-8 bytes EF BF BD are then percent-encoded.
    auto u = parse("https://h.test/\xff?\xc3");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->href(), "https://h.test/%EF%BF%BD?%EF%BF%BD");
}

}  // namespace

namespace {

// Where libidn2 alone would answer differently from the URL Standard's UTS #46 options.
TEST(Url, InternationalHostsFollowUts46) {
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\x8D" followed directly by "b" would read as one escape.
    struct Case {
        const char* input;
        const char* host;  // nullptr: must fail
    } cases[] = {
        {"https://\xE2\x98\x83.test/", "xn--n3h.test"},      // symbol refused by IDNA2008 alone
        {"https://xn--n3h.test/", "xn--n3h.test"},           // the same as an A-label
        {"https://fa\xC3\x9F.test/", "xn--fa-hia.test"},     // deviation kept, not mapped to "ss"
        {"https://ab--c.\xC3\xA4/", "ab--c.xn--4ca"},        // hyphen rules are off
        {"https://-x.\xC3\xA4\xE3\x80\x82test/", "-x.xn--4ca.test"},
        {"https://a\xE2\x80\x8D" "b.test/", nullptr},          // joiner outside its context
        {"https://\xD7\x90" "a.test/", nullptr},               // bidi rule
        {"https://\xD7\x90\xE2\x98\x83.test/", nullptr},       // symbol at the end of a right-to-left label
        {"https://%EF%BC%85.test/", nullptr},                  // full-width '%' maps to a forbidden one
    };
    for (const auto& c : cases) {
        auto u = parse(c.input);
        if (!c.host) {
            // The message is streamed only when the expectation fails, which is when u holds a
            // value, so u->href() never dereferences an empty result.
            EXPECT_FALSE(u) << c.input << " parsed as " << u->href();
            continue;
        }
        ASSERT_TRUE(u) << c.input;
        EXPECT_EQ(u->host(), c.host) << c.input;
    }
}

}  // namespace
