#include <gtest/gtest.h>

#include <string>

#include <tavro/product.hpp>

namespace p = tavro::product;

TEST(Product, ValuesFollowThePanel) {
    const std::string panel(p::panel);
    EXPECT_EQ(p::panel_start_address, "https://" + std::string(p::panel_host) + "/app/" + panel +
                                          "?standalone=1&sv=1.0.0.2");
    EXPECT_EQ(p::product_name, "Tavro-" + panel);
    EXPECT_EQ(p::identifier, "io.tavro.desktop." + panel);
    EXPECT_EQ(p::version, "1.0.0");
    EXPECT_EQ(p::description, "Tavro desktop standalone \xE2\x80\x94 " + panel);
    EXPECT_EQ(p::authors, "Tavro");
    EXPECT_EQ(p::signin_base, "https://" + std::string(p::panel_host));
    EXPECT_TRUE(p::signin_service.ends_with(".desktop.signin"));
    EXPECT_EQ(p::package_name.find('-'), std::string_view::npos);
}

TEST(Product, PixelAtelierBuild) {
    if (p::panel != "pixel-atelier" || p::panel_host != "panel.tavro.test" || p::maker_domain != "tavro.test")
        GTEST_SKIP() << "not the default build";
    EXPECT_EQ(p::panel_start_address, "https://panel.tavro.test/app/pixel-atelier?standalone=1&sv=1.0.0.2");
    EXPECT_EQ(p::product_name, "Tavro-pixel-atelier");
    EXPECT_EQ(p::identifier, "io.tavro.desktop.pixel-atelier");
    EXPECT_EQ(p::display_name_en, "Pixel Atelier");
    EXPECT_EQ(p::display_name_fa, "\u06A9\u0627\u0631\u06AF\u0627\u0647 \u067E\u06CC\u06A9\u0633\u0644");
    EXPECT_EQ(p::package_name, "tavro_pixel_atelier");
    EXPECT_EQ(p::description, "Tavro desktop standalone \u2014 pixel-atelier");
    EXPECT_EQ(p::signin_service, "test.tavro.desktop.signin");
    EXPECT_EQ(p::globe_host, "globe.tavro-globe.test");
}
