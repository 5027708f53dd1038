#include "main/own_page.hpp"

#include <tavro/product.hpp>
#include <url/url.hpp>

namespace tavro {

bool is_own_main_page(weft::WebviewWindow& window) {
    if (!window.valid()) return false;
    auto panel = url::parse(product::panel_start_address);
    if (!panel) return false;
    auto current = window.url();
    if (!current) return false;
    auto address = url::parse(*current);
    if (!address || address->scheme() != "https") return false;
    if (address->host() != panel->host()) return false;
    return window.label() == "main";
}

}  // namespace tavro
