/*
 * Fills one weft::Context from the product constants, the embedded icon, the permission authority
 * and the page script, and returns it by value. The asset provider passed in is moved into the
 * context, which owns it from then on. A product version that does not parse ends the build with
 * an exception, so no half-filled context is returned.
 */
#include "main/app_context.hpp"

#include <stdexcept>

#include <tavro/assets.hpp>
#include <tavro/product.hpp>

#include "main/context/permissions.hpp"

namespace tavro {

weft::Context build_app_context(std::unique_ptr<weft::AssetProvider> assets) {
    weft::Context ctx;
    ctx.config.product_name = std::string(product::product_name);
    ctx.config.version = std::string(product::version);
    ctx.config.identifier = std::string(product::identifier);
    ctx.config.frontend_dir = std::string(product::frontend_dir);
    ctx.config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.png",
                               "icons/icon.ico"};
    ctx.config.page_api = true;
#ifndef NDEBUG
    ctx.config.developer_tools = true;  // the inspector, in debug builds only
#endif
    ctx.assets = std::move(assets);

    // Width and height must agree with the pixel data: at four bytes a pixel, 16 by 16 takes 1024
    // bytes.
    ctx.default_icon.width = 16;
    ctx.default_icon.height = 16;
    ctx.default_icon.rgba = assets::default_icon_rgba();

    ctx.package.name = std::string(product::product_name);
    // The config above keeps the version as plain text; the package needs it parsed.
    auto version = weft::SemVer::parse(product::version);
    if (!version) throw std::runtime_error("package version: " + version.error());
    ctx.package.version = std::move(*version);
    ctx.package.authors = product::authors;
    ctx.package.description = product::description;
    ctx.package.package_name = product::package_name;

    ctx.authority = context::build_authority();
    ctx.page_api_scripts = {weft::page_api_script()};
    return ctx;
}

}  // namespace tavro
