/*
 * Checks how permission names are expanded into the command keys they allow and deny. A small
 * Authority is built from manifests holding single permissions and default sets, then expand is
 * asked for one name as seen from one manifest. Sets are followed through other sets, also across
 * manifests, and the keys come out in the order they are reached. References that lead nowhere or
 * back to themselves must give an error.
 */
#include <gtest/gtest.h>

#include <weft/acl.hpp>

using namespace weft::acl;
using Keys = std::vector<std::string>;

namespace {

// The fields are filled by position: the fourth holds allowed commands and the fifth, used by deny
// below, denied ones. Reordering PermissionDef would silently swap or lose them.
PermissionDef allow(const std::string& id, const std::string& command) { return {{}, id, {}, {command}, {}, {}, {}, {}}; }
PermissionDef deny(const std::string& id, const std::string& command) { return {{}, id, {}, {}, {command}, {}, {}, {}}; }

PermissionSetDef set(std::vector<std::string> members) { return {"default", "", std::move(members)}; }

// std::move is only a cast, so the identifier is still intact when the key is looked up; the
// contents move in the assignment after that.
void add(PermissionManifest& m, PermissionDef def) { m.permissions[def.identifier] = std::move(def); }

// "core" holds nothing but references to other manifests. Two manifests define an "allow-close",
// and the window set names allow-title twice, once short and once in full, to test scoping and
// duplicates.
Authority sample() {
    Authority a;
    auto& app = a.manifests["__app-acl__"];
    add(app, allow("allow-fm-list", "fm_list"));
    add(app, deny("deny-fm-list", "fm_list"));
    a.manifests["core"].default_set = set({"core:window:default", "core:event:default", "core:resources:default"});
    auto& window = a.manifests["core:window"];
    add(window, allow("allow-title", "title"));
    add(window, allow("allow-close", "close"));
    add(window, allow("allow-is-visible", "is_visible"));
    add(window, deny("deny-close", "close"));
    window.default_set = set({"allow-title", "allow-is-visible", "core:window:allow-title"});
    auto& event = a.manifests["core:event"];
    add(event, allow("allow-listen", "listen"));
    add(event, deny("deny-emit", "emit"));
    event.default_set = set({"allow-listen", "deny-emit"});
    auto& resources = a.manifests["core:resources"];
    add(resources, allow("allow-close", "close"));
    resources.default_set = set({"allow-close"});
    return a;
}

}  // namespace

// Title is reached twice but listed once. The order follows the set of core: window, then event,
// then resources.
TEST(Expand, DefaultSetOfCoreGivesPluginKeysInOrderReached) {
    auto a = sample();
    auto r = expand(a, "core", "default");
    ASSERT_TRUE(r) << r.error();
    // Members without ":" belong to the manifest holding the set: "allow-close" of core:resources
    // is resources' close, never window's.
    EXPECT_EQ(r->allowed, (Keys{"plugin:window|title", "plugin:window|is_visible", "plugin:event|listen",
                                "plugin:resources|close"}));
    EXPECT_EQ(r->denied, (Keys{"plugin:event|emit"}));
    EXPECT_EQ(*expand_allowed(a, "__app-acl__", "core:default"), r->allowed);
}

// A deny permission fills only the denied list. In "core:window:allow-close" the last colon
// separates the manifest name, which has a colon itself, from the permission.
TEST(Expand, SinglePermissions) {
    auto a = sample();
    EXPECT_EQ(*expand_allowed(a, "__app-acl__", "allow-fm-list"), Keys{"fm_list"});
    auto d = expand(a, "__app-acl__", "deny-fm-list");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->allowed.empty());
    EXPECT_EQ(d->denied, Keys{"fm_list"});
    EXPECT_EQ(*expand_allowed(a, "__app-acl__", "core:window:allow-close"), Keys{"plugin:window|close"});
}

TEST(Expand, BadReferencesAreErrors) {
    auto a = sample();
    EXPECT_FALSE(expand(a, "core", "core:window:allow-nothing"));
    EXPECT_FALSE(expand(a, "core", "core:nowhere:default"));
    EXPECT_FALSE(expand(a, "__app-acl__", "default"));  // no default set
    EXPECT_FALSE(expand(a, "__app-acl__", "allow-title"));  // identifiers are scoped to their manifest
    // The set contains itself. Expansion has to notice this and stop, and the error must name the
    // set with its manifest, although the member was written as plain "loop".
    a.manifests["core:window"].permission_sets["loop"] = {"loop", "", {"allow-title", "loop"}};
    auto r = expand(a, "core:window", "loop");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("core:window:loop"), std::string::npos) << r.error();
}

// The "core:" part is dropped and the rest becomes the plugin name, while the application manifest
// and "core" itself leave the command bare.
TEST(Expand, CommandKey) {
    EXPECT_EQ(command_key("core:window", "internal_toggle_maximize"), "plugin:window|internal_toggle_maximize");
    EXPECT_EQ(command_key("__app-acl__", "fm_list"), "fm_list");
    EXPECT_EQ(command_key("core", "x"), "x");
}
