#include "base/panel.hpp"

#include <cstdio>
#include <cstdlib>

#include <tavro/product.hpp>

namespace tavro {

namespace {

// The registered value, behind a type of its own so no other state can stand in for it.
struct PanelState {
    std::shared_ptr<const Panel> panel;
};

}  // namespace

weft::Result<Panel> Panel::parse(std::string_view start_address) {
    auto parsed = url::parse(start_address);
    if (!parsed) return weft::fail("not an address: " + std::string(start_address));
    return Panel(std::string(start_address), std::move(*parsed));
}

bool Panel::same_origin(const url::Url& other) const {
    return other.scheme() == url_.scheme() && other.host() == url_.host() && other.port() == url_.port();
}

const std::shared_ptr<const Panel>& build_panel() {
    static const std::shared_ptr<const Panel> panel = [] {
        auto parsed = Panel::parse(product::panel_start_address);
        if (!parsed) {
            std::fprintf(stderr, "panel: %s\n", parsed.error().c_str());
            std::abort();
        }
        return std::make_shared<const Panel>(std::move(*parsed));
    }();
    return panel;
}

std::shared_ptr<const Panel> panel_of(const weft::App& app) {
    if (app.valid())
        if (auto state = app.try_state<PanelState>()) return state->panel;
    return build_panel();
}

void manage_panel(weft::App& app, std::shared_ptr<const Panel> panel) {
    app.manage(std::make_shared<PanelState>(PanelState{std::move(panel)}));
}

weft::Status gate(const weft::App& app, std::string_view panel_path, std::string_view refusal) {
    if (panel_of(app)->under(panel_path)) return {};
    return weft::fail(std::string(refusal));
}

}  // namespace tavro
