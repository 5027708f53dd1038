/*
 * Checks how a command call is let through or refused, starting from the smallest parts. Label
 * patterns and address patterns are first tested alone, then an Authority is filled with grants
 * and asked about callers. A call passes when a grant under its command key covers both where the
 * page comes from and the label of the window or webview; the answer is a pointer to that grant. A
 * matching denied grant wins over an allowed one. Without an app manifest, the application's own
 * keys pass unchecked while plugin keys still need a grant.
 */
#include <gtest/gtest.h>

#include <weft/acl.hpp>

using namespace weft::acl;

// A pattern has to cover the whole label, case included, and a star may stand for nothing at all.
// In "a*b*c" the stars take "XX" and "YY" of "aXXbYYc", but "abcb" fails because nothing may
// follow the c. For "*-end" against "x-end-end" the star must take "x-end", so stopping at the
// first "-end" would be wrong.
TEST(LabelPattern, Table) {
    struct Case {
        const char* pattern;
        const char* label;
        bool match;
    } cases[] = {
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main2", false},
        {"main", "mai", false},
        {"tavro-battle-*", "tavro-battle-", true},
        {"tavro-battle-*", "tavro-battle-7", true},
        {"tavro-battle-*", "tavro-battle", false},
        {"tavro-battle-*", "x-tavro-battle-1", false},
        {"private-*", "private-", true},
        {"private-*", "private-abc-def", true},
        {"private-*", "Private-1", false},
        {"*", "", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "abcb", false},
        {"a*b", "aaab", true},
        {"*-end", "x-end-end", true},
        {"a?c", "abc", false},  // only "*" is special
        {"a?c", "a?c", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelPattern(c.pattern).matches(c.label), c.match) << c.pattern << " vs " << c.label;
}

// Scheme, host and port decide; path, query and fragment play no part. A leading "*." stands for
// one or more labels and keeps its dot, so "a.b.tavro.test" matches while "tavro.test" and
// "eviltavro.test" do not.
TEST(UrlPattern, Table) {
    struct Case {
        const char* host;
        const char* address;
        bool match;
    } cases[] = {
        {"panel.tavro.test", "https://panel.tavro.test/app/pixel-atelier?standalone=1&sv=1.0.0.2", true},
        {"panel.tavro.test", "https://panel.tavro.test/any/path?q=1#frag", true},
        // No port in the pattern: the scheme's default port only.
        {"panel.tavro.test", "https://panel.tavro.test:443/x", true},
        {"panel.tavro.test", "https://panel.tavro.test:8443/any/path?q=1#frag", false},
        {"panel.tavro.test", "https://panel.tavro.test:80/", false},
        {"panel.tavro.test", "https://PANEL.tavro.test/", true},
        {"panel.tavro.test", "http://panel.tavro.test/", false},
        {"panel.tavro.test", "wss://panel.tavro.test/", false},
        {"panel.tavro.test", "https://panel.tavro.test.evil.test/", false},
        {"panel.tavro.test", "https://sub.panel.tavro.test/", false},
        {"*.tavro.test", "https://sub.tavro.test/", true},
        {"*.tavro.test", "https://a.b.tavro.test/x", true},
        {"*.tavro.test", "https://a.b.tavro.test:444/x", false},
        {"*.tavro.test", "https://tavro.test/", false},
        {"*.tavro.test", "https://eviltavro.test/", false},
        {"*.tavro.test", "https://sub.tavro.test.evil.test/", false},
        {"*.tavro.test", "http://sub.tavro.test/", false},
        {"*.tavro.test", "about:blank", false},
    };
    for (const auto& c : cases) {
        auto pattern = UrlPattern::compile("https", c.host);
        ASSERT_TRUE(pattern) << pattern.error();
        // Every address in the table must parse, about:blank included, so that an expected
        // mismatch comes from the pattern and not from a failed parse.
        auto url = PageAddress::parse(c.address);
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(pattern->matches(*url), c.match) << c.host << " vs " << c.address;
    }
}

// A star is accepted only as a leading "*." with a name after it, and the host part may hold
// neither a path nor a port. Errors show up when the pattern is compiled, before it is ever
// matched.
TEST(UrlPattern, CompileRejectsMalformedPatterns) {
    EXPECT_EQ(UrlPattern::compile("https", "*.tavro.test")->text(), "https://*.tavro.test");
    for (auto host : {"", "*.", "*", "a.*.test", "host/path", "host:443"})
        EXPECT_FALSE(UrlPattern::compile("https", host)) << host;
    EXPECT_FALSE(UrlPattern::compile("", "panel.tavro.test"));
    EXPECT_FALSE(UrlPattern::compile("ht tp", "panel.tavro.test"));
}

namespace {

// Covers local pages only: remote stays unset, so a page with an address needs a grant from
// remote_grant.
CommandGrant local_grant(std::vector<LabelPattern> windows, std::vector<LabelPattern> webviews = {}) {
    CommandGrant g;
    g.local = true;
    g.windows = std::move(windows);
    g.webviews = std::move(webviews);
    return g;
}

// The compile result is dereferenced unchecked, so the host must be one that UrlPattern::compile
// accepts.
CommandGrant remote_grant(const char* host, std::vector<LabelPattern> windows) {
    CommandGrant g;
    g.remote = *UrlPattern::compile("https", host);
    g.windows = std::move(windows);
    return g;
}

// SetUp fills a fresh Authority for every test, so a test may change auth without affecting the
// others.
struct AuthorityTest : ::testing::Test {
    Authority auth;
    void SetUp() override {
        std::vector<LabelPattern> three{LabelPattern("main"), LabelPattern("tavro-battle-*"), LabelPattern("private-*")};
        auth.has_app_manifest = true;
        // The order matters, because the table below names grants by index: 0 is the local one, 1
        // the panel host and 2 the wildcard host, which is for "main" only.
        auth.allowed["fm_list"] = {local_grant(three), remote_grant("panel.tavro.test", three),
                                   remote_grant("*.tavro.test", {LabelPattern("main")})};
        auth.allowed["fm_trash"] = {local_grant(three)};
        auth.allowed["plugin:window|title"] = {local_grant(three)};
        auth.allowed["by_webview"] = {local_grant({}, {LabelPattern("wv-*")})};
        // The same grants stand under allowed as well, so a refusal of fm_trash can only come from
        // this entry.
        auth.denied["fm_trash"] = {local_grant(three)};
    }

    // "" for a local page, else the page's address.
    weft::Result<const CommandGrant*> check(const char* key, const char* window, const char* address,
                                            const char* webview = nullptr) {
        // The caller holds a pointer into this object, so it is declared outside the branch and
        // lives until the check is done. The returned pointer refers to auth and stays usable
        // afterwards.
        std::optional<PageAddress> url;
        // Unless a test names a webview, it shares its window's label.
        Caller caller{window, webview ? webview : window};
        if (*address == 0) {
            caller.local = true;
        } else {
            url = PageAddress::parse(address);
            // An address that does not parse leaves the caller neither local nor with an address,
            // and such a caller must be refused.
            caller.address = url ? &*url : nullptr;
        }
        return auth.check(key, caller);
    }
};

}  // namespace

// The key has to match exactly: another case, a trailing space or a missing letter finds no grant.
// The row for "private-1" on sub.tavro.test shows that origin and label must be met by the same
// grant, as grant 2 fits only the host and grant 1 only the label.
TEST_F(AuthorityTest, GrantsByOriginAndLabel) {
    struct Case {
        const char* key;
        const char* window;
        const char* address;
        int grant;  // index of the grant that lets it through, -1 for a refusal
    } cases[] = {
        {"fm_list", "main", "", 0},
        {"fm_list", "tavro-battle-", "", 0},
        {"fm_list", "splash", "", -1},
        {"fm_list", "tavro-game", "https://panel.tavro.test/app/x", -1},
        {"fm_list", "main", "https://panel.tavro.test/app/x?q#f", 1},
        {"fm_list", "private-1", "https://panel.tavro.test:443/", 1},
        {"fm_list", "main", "https://panel.tavro.test:8443/", -1},  // another port, another origin
        {"fm_list", "main", "https://a.b.tavro.test:8443/", -1},
        {"fm_list", "main", "http://panel.tavro.test/", -1},
        {"fm_list", "main", "https://a.b.tavro.test/", 2},
        {"fm_list", "private-1", "https://sub.tavro.test/", -1},  // that grant names "main" only
        {"fm_list", "main", "https://tavro.test/", -1},
        {"fm_list", "main", "https://foreign.example.test/", -1},
        {"fm_list", "main", "not a url", -1},  // a remote page whose address does not parse
        {"FM_LIST", "main", "", -1},
        {"fm_list ", "main", "", -1},
        {"fm_lis", "main", "", -1},
        {"fm_trash", "main", "", -1},  // denied wins over allowed
        {"nothing", "main", "", -1},
        {"plugin:window|title", "main", "", 0},
        {"plugin:window|close", "main", "", -1},
    };
    for (const auto& c : cases) {
        auto r = check(c.key, c.window, c.address);
        if (c.grant < 0) {
            ASSERT_FALSE(r) << c.key << " " << c.window << " " << c.address;
            EXPECT_EQ(r.error(), std::string("Command ") + c.key + " not allowed by ACL");
        } else {
            ASSERT_TRUE(r) << c.key << " " << c.window << " " << c.address << ": " << r.error();
            // Compares addresses, which proves that the result points at the stored grant itself
            // and not at an equal copy.
            EXPECT_EQ(*r, &auth.allowed.find(c.key)->second[c.grant]) << c.key << " " << c.address;
        }
    }
}

// The grant lists webview patterns and no window patterns. A matching webview label is enough in
// any window, but the pattern is not tried on the window label, so window "wv-1" with webview
// "other" is refused.
TEST_F(AuthorityTest, WebviewPatternCoversCallerOfAnyWindow) {
    EXPECT_TRUE(check("by_webview", "anything", "", "wv-1"));
    EXPECT_FALSE(check("by_webview", "wv-1", "", "other"));
}

// Success can carry a null grant here, so code using the result must test the pointer before
// reading it. Even fm_trash passes, since the denied list is not consulted for the application's
// own keys in this mode.
TEST_F(AuthorityTest, WithoutAppManifestOwnKeysPassAndBuiltinsAreChecked) {
    auth.has_app_manifest = false;
    for (auto key : {"nothing", "fm_trash", "fm_list"}) {
        auto r = check(key, "splash", "https://foreign.example.test/");
        ASSERT_TRUE(r) << key;
        EXPECT_EQ(*r, nullptr);
    }
    EXPECT_FALSE(check("plugin:window|title", "splash", ""));
    EXPECT_FALSE(check("plugin:window|close", "main", ""));
    EXPECT_TRUE(check("plugin:window|title", "main", ""));
}

// Parsing puts scheme and host in lower case. A port equal to the scheme's default is reported as
// none, so 443 on https reads the same as no port, while 8443 makes a different origin.
TEST(PageAddress, ReadsSchemeHostAndPortAsTheParserDoes) {
    auto a = PageAddress::parse("HTTPS://Panel.Tavro.Test:8443/x?y#z");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->scheme(), "https");
    EXPECT_EQ(a->host(), "panel.tavro.test");
    EXPECT_EQ(a->port(), 8443);
    EXPECT_EQ(PageAddress::parse("https://panel.tavro.test:443/")->port(), std::nullopt);
    EXPECT_TRUE(a->same_origin(*PageAddress::parse("https://panel.tavro.test:8443/other")));
    EXPECT_FALSE(a->same_origin(*PageAddress::parse("https://panel.tavro.test/x")));
    EXPECT_EQ(PageAddress::parse("about:blank")->host(), std::nullopt);
    EXPECT_FALSE(PageAddress::parse("not a url"));
}

// Fixes the literal sentence, which the authority tests put together by hand for each refused key.
TEST(NotAllowedText, Exact) { EXPECT_EQ(not_allowed_text("fm_list"), "Command fm_list not allowed by ACL"); }
