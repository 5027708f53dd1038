#include "base/own_page.hpp"

#include <url/url.hpp>

namespace tavro {

bool is_own_main_page(const Panel& panel, weft::WebviewWindow& window) {
    if (!window.valid()) return false;
    auto current = window.url();
    if (!current) return false;
    auto address = url::parse(*current);
    if (!address || address->scheme() != "https") return false;
    // The port counts too: another service on the panel host is not the panel.
    if (!panel.same_origin(*address)) return false;
    return window.label() == "main";
}

bool is_own_main_page(const weft::App& app, weft::WebviewWindow& window) {
    return is_own_main_page(*panel_of(app), window);
}

}  // namespace tavro
