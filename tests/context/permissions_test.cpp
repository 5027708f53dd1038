#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <tavro/product.hpp>
#include <url/url.hpp>

#include "main/context/permissions.hpp"

namespace acl = weft::acl;
namespace ctx = tavro::context;

namespace {

const acl::Authority& authority() {
    static const acl::Authority a = ctx::build_authority();
    return a;
}

const std::map<std::string, std::size_t> kDefaultSizes = {
    {"app", 8}, {"event", 4}, {"image", 5}, {"menu", 22}, {"path", 8},
    {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 28},
};

std::string plugin_of(const std::string& key) {
    return key.substr(7, key.find('|') - 7);  // "plugin:<name>|..."
}

}  // namespace

TEST(Manifests, MapOrder) {
    std::vector<std::string> keys;
    for (const auto& [k, m] : authority().manifests) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"__app-acl__", "core", "core:app", "core:event", "core:image",
                                              "core:menu", "core:path", "core:resources", "core:tray",
                                              "core:webview", "core:window"}));
}

TEST(Manifests, AppManifestHasAnAllowAndADenyPerCommand) {
    const auto& m = authority().manifests.at("__app-acl__");
    EXPECT_FALSE(m.default_set);
    EXPECT_TRUE(m.permission_sets.empty());
    EXPECT_FALSE(m.scope_data);
    ASSERT_EQ(ctx::own_commands().size(), 79u);
    EXPECT_EQ(m.permissions.size(), 158u);
    for (std::string_view c : ctx::own_commands()) {
        const auto& allow = m.permissions.at(ctx::permission_id("allow-", c));
        const auto& deny = m.permissions.at(ctx::permission_id("deny-", c));
        EXPECT_EQ(allow.allowed_commands, std::vector<std::string>{std::string(c)});
        EXPECT_TRUE(allow.denied_commands.empty());
        EXPECT_EQ(deny.denied_commands, std::vector<std::string>{std::string(c)});
        EXPECT_TRUE(deny.allowed_commands.empty());
        EXPECT_FALSE(allow.description || allow.version || allow.allowed_scopes || allow.platforms);
    }
    EXPECT_EQ(m.permissions.at("allow-tavro-signin-forget-here").allowed_commands,
              std::vector<std::string>{"tavro_signin_forget_here"});
    EXPECT_TRUE(m.permissions.count("allow-av-quarantine-restore"));
}

TEST(Manifests, FrameworkManifestsSizes) {
    const auto& ms = authority().manifests;
    const auto& core = ms.at("core");
    EXPECT_TRUE(core.permissions.empty());
    ASSERT_TRUE(core.default_set);
    EXPECT_EQ(core.default_set->permissions,
              (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                        "core:webview:default", "core:app:default", "core:image:default",
                                        "core:resources:default", "core:menu:default", "core:tray:default"}));
    const std::map<std::string, std::size_t> commands = {
        {"app", 15}, {"event", 4}, {"image", 5}, {"menu", 22}, {"path", 8},
        {"resources", 1}, {"tray", 12}, {"webview", 18}, {"window", 78},
    };
    std::size_t permissions = 0, members = 0;
    for (const auto& [plugin, n] : commands) {
        const auto& m = ms.at("core:" + plugin);
        EXPECT_EQ(m.permissions.size(), 2 * n) << plugin;
        ASSERT_TRUE(m.default_set) << plugin;
        EXPECT_EQ(m.default_set->identifier, "default");
        EXPECT_EQ(m.default_set->permissions.size(), kDefaultSizes.at(plugin)) << plugin;
        EXPECT_TRUE(m.permission_sets.empty());
        for (const auto& member : m.default_set->permissions) {
            EXPECT_TRUE(member.starts_with("allow-")) << member;
            EXPECT_TRUE(m.permissions.count(member)) << plugin << " " << member;
        }
        permissions += m.permissions.size();
        members += m.default_set->permissions.size();
    }
    EXPECT_EQ(permissions, 326u);
    EXPECT_EQ(members, 92u);
    // The framework-version query is named after the framework.
    EXPECT_EQ(ms.at("core:app").permissions.at("allow-weft-version").allowed_commands,
              std::vector<std::string>{"weft_version"});
    EXPECT_EQ(ms.at("core:window").permissions.at("deny-internal-toggle-maximize").denied_commands,
              std::vector<std::string>{"internal_toggle_maximize"});
}

TEST(Manifests, CoreDefaultExpandsToTheBuiltInKeys) {
    auto keys = acl::expand_allowed(authority(), "core", "core:default");
    ASSERT_TRUE(keys) << keys.error();
    EXPECT_EQ(keys->size(), 92u);
    std::map<std::string, std::size_t> per_plugin;
    for (const auto& k : *keys) ++per_plugin[plugin_of(k)];
    EXPECT_EQ(per_plugin, kDefaultSizes);
}

TEST(Grants, TableShape) {
    const auto& a = authority();
    EXPECT_TRUE(a.has_app_manifest);
    EXPECT_TRUE(a.denied.empty());
    EXPECT_EQ(a.allowed.size(), 171u);
    std::size_t builtin = 0;
    const std::string panel_host(tavro::product::panel_host), globe(tavro::product::globe_host),
        maker(tavro::product::maker_domain);
    for (const auto& [key, grants] : a.allowed) {
        if (key.starts_with("plugin:")) ++builtin;
        ASSERT_EQ(grants.size(), 4u) << key;
        EXPECT_TRUE(grants[0].local);
        EXPECT_FALSE(grants[0].remote);
        const std::string hosts[] = {panel_host, globe, "*." + maker};
        for (int i = 1; i < 4; ++i) {
            EXPECT_FALSE(grants[i].local);
            ASSERT_TRUE(grants[i].remote) << key;
            EXPECT_EQ(grants[i].remote->text(), "https://" + hosts[i - 1]);
        }
        for (const auto& g : grants) {
            ASSERT_EQ(g.windows.size(), 3u);
            EXPECT_EQ(g.windows[0].text(), "main");
            EXPECT_EQ(g.windows[1].text(), "tavro-battle-*");
            EXPECT_EQ(g.windows[2].text(), "private-*");
            EXPECT_TRUE(g.webviews.empty());
            EXPECT_FALSE(g.scope);
        }
    }
    EXPECT_EQ(builtin, 92u);
    for (std::string_view c : ctx::own_commands()) EXPECT_TRUE(a.allowed.count(std::string(c))) << c;
}

TEST(Grants, BuiltInKeys) {
    const auto& allowed = authority().allowed;
    for (const char* key : {"plugin:window|close", "plugin:window|set_title", "plugin:webview|create_webview_window",
                            "plugin:app|app_show", "plugin:window|toggle_maximize", "plugin:window|start_dragging",
                            "plugin:app|set_app_theme", "plugin:window|set_size", "plugin:window|minimize",
                            "plugin:Window|title", "plugin:window|Title", "plugin:window|is-maximized",
                            "window|title", "tavro_Open_window"})
        EXPECT_FALSE(allowed.count(key)) << key;
    for (const char* key : {"plugin:resources|close", "plugin:window|internal_toggle_maximize",
                            "plugin:webview|internal_toggle_devtools", "plugin:event|listen", "plugin:app|weft_version",
                            "plugin:window|is_maximized", "plugin:tray|set_title", "plugin:menu|set_icon",
                            "plugin:app|name", "plugin:app|version", "plugin:app|identifier"})
        EXPECT_TRUE(allowed.count(key)) << key;
}

TEST(Grants, CheckByWindowAndOrigin) {
    struct Case {
        const char* window;
        const char* address;  // nullptr: a local page
        bool granted;
    };
    const std::string panel = "https://" + std::string(tavro::product::panel_host);
    const std::string globe = "https://" + std::string(tavro::product::globe_host);
    const std::string maker(tavro::product::maker_domain);
    const std::string start(tavro::product::panel_start_address);
    const std::string sub = "https://sub." + maker + "/x?y#z";
    const std::string bare = "https://" + maker + "/";
    const std::string http = "http://" + std::string(tavro::product::panel_host) + "/app/";
    const std::string deep = panel + "/any/path?q=1#f";
    const std::string lookalike = "https://evil" + maker + "/";
    const Case cases[] = {
        {"main", start.c_str(), true},
        {"main", deep.c_str(), true},
        {"tavro-game", start.c_str(), false},
        {"Main", start.c_str(), false},
        {"main2", start.c_str(), false},
        {"tavro-battle-", start.c_str(), true},
        {"tavro-battle-7", start.c_str(), true},
        {"private-x", start.c_str(), true},
        {"private-", start.c_str(), true},
        {"main", nullptr, true},
        {"splash", nullptr, false},
        {"main", http.c_str(), false},
        {"main", bare.c_str(), false},
        {"main", sub.c_str(), true},
        {"main", globe.c_str(), true},
        {"main", "https://example.com/", false},
        {"main", lookalike.c_str(), false},
    };
    for (const auto& c : cases) {
        std::optional<acl::PageAddress> url;
        if (c.address) {
            url = acl::PageAddress::parse(c.address);
            ASSERT_TRUE(url) << c.address;
        }
        acl::Caller caller{c.window, c.window, c.address == nullptr, url ? &*url : nullptr};
        for (const char* key : {"fm_list", "plugin:event|listen", "status"}) {
            auto r = authority().check(key, caller);
            EXPECT_EQ(bool(r), c.granted) << key << " from " << c.window << " at "
                                          << (c.address ? c.address : "(local)");
            if (!r) {
                EXPECT_EQ(r.error(), std::string("Command ") + key + " not allowed by ACL");
            }
        }
    }
}

TEST(Grants, RefusedBuiltInFromMain) {
    auto url = acl::PageAddress::parse(tavro::product::panel_start_address);
    ASSERT_TRUE(url);
    acl::Caller caller{"main", "main", false, &*url};
    EXPECT_TRUE(authority().check("plugin:window|is_maximized", caller));
    auto r = authority().check("plugin:window|close", caller);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Command plugin:window|close not allowed by ACL");
}
