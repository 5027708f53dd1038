#include <gtest/gtest.h>

#include <tavro/assets.hpp>
#include <tavro/product.hpp>

#include "main/app_context.hpp"

TEST(AppContext, Assembled) {
    weft::Context c = tavro::build_app_context(tavro::assets::make_asset_table());
    EXPECT_EQ(c.config.product_name, tavro::product::product_name);
    EXPECT_EQ(c.config.version, "1.0.0");
    EXPECT_EQ(c.config.identifier, tavro::product::identifier);
    EXPECT_FALSE(c.config.publisher);
    EXPECT_TRUE(c.config.page_api);
    EXPECT_FALSE(c.config.frontend_dir.empty());
    EXPECT_EQ(c.config.bundle_icons.size(), 5u);
    EXPECT_TRUE(c.config.plugin_settings.empty());

    ASSERT_TRUE(c.assets);
    EXPECT_TRUE(c.assets->get("/splash.html"));

    EXPECT_EQ(c.default_icon.width, 16u);
    EXPECT_EQ(c.default_icon.height, 16u);
    EXPECT_EQ(c.default_icon.rgba, tavro::assets::default_icon_rgba());

    EXPECT_EQ(c.package.name, tavro::product::product_name);
    EXPECT_EQ(c.package.version.major, 1u);
    EXPECT_EQ(c.package.version.minor, 0u);
    EXPECT_EQ(c.package.version.patch, 0u);
    EXPECT_TRUE(c.package.version.pre.empty());
    EXPECT_TRUE(c.package.version.build.empty());
    EXPECT_EQ(c.package.authors, "Tavro");
    EXPECT_EQ(c.package.description, tavro::product::description);
    EXPECT_EQ(c.package.package_name, tavro::product::package_name);

    EXPECT_EQ(c.authority.allowed.size(), 171u);
    EXPECT_TRUE(c.authority.has_app_manifest);
    ASSERT_EQ(c.page_api_scripts.size(), 1u);
    EXPECT_EQ(c.page_api_scripts[0], weft::page_api_script());
}
