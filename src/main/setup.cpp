#include "main/setup.hpp"

#include <memory>
#include <thread>

#include <url/url.hpp>

#include "base/panel.hpp"
#include "dorvel/download_slot.hpp"
#include "main/init_script.hpp"
#include "main/installer_language.hpp"
#include "main/offline_page.hpp"
#include "main/splash.hpp"
#include "main/startup.hpp"
#include "security_suite/security_state.hpp"
#include "signin/signin.hpp"
#include "system_monitor/system_monitor_state.hpp"
#include "terminal/terminal_state.hpp"

namespace tavro {

namespace {

bool is_http_text(std::string_view text) { return text.size() >= 4 && text.substr(0, 4) == "http"; }

// The panel value and the sign-in session are the shell's own; the rest are the groups' states.
// The security suite's state is registered in every build: its commands are routed in every build
// and its panel's pages reach them through the gate, which refuses them elsewhere.
void register_states(weft::App& app, const SetupCaptures& captures) {
    manage_panel(app, captures.panel);
    const auto panel = panel_of(app);
    app.manage(std::make_shared<UpdateSlot>());
    app.manage(std::make_shared<CatalogSlot>());
    if (panel->under("app/system-monitor")) app.manage(make_system_monitor_state());
    if (panel->under("app/terminal")) app.manage(std::make_shared<TerminalState>());
    app.manage(std::make_shared<SecurityState>());
    app.manage(signin::make_signin_session());
}

weft::WindowSpec splash_spec(const SetupCaptures& captures, const std::string& boot_lang) {
    weft::WindowSpec spec;
    spec.label = "splash";
    spec.url = weft::app_url("splash.html");
    spec.title = captures.title;
    spec.inner_size = {640, 400};
    spec.center = true;
    spec.resizable = false;
    spec.decorations = false;
    spec.always_on_top = true;
    spec.always_on_bottom = false;
    spec.skip_taskbar = true;
    spec.background = weft::Color{0, 0, 0, 255};
    spec.init_scripts.push_back("window.__TV_LANG=" + js_quote(boot_lang) + ";");
    return spec;
}

weft::WindowSpec main_spec(const SetupCaptures& captures, std::string content, const std::string& boot_lang) {
    weft::WindowSpec spec;
    spec.label = "main";
    spec.url = std::move(content);
    spec.title = captures.title;
    spec.inner_size = {1280, 800};
    spec.min_inner_size = weft::Size{480, 360};
    spec.maximized = true;
    spec.visible = false;
    spec.drag_drop = false;
    std::string script = "window.__TV_PANEL_URL=" + js_quote(captures.start_url) + ";\nwindow.__TV_BOOT_LANG=" +
                         js_quote(boot_lang) + ";\n";
    script += init_script();
    spec.init_scripts.push_back(std::move(script));
    return spec;
}

}  // namespace

weft::Status app_setup(weft::App& app, const SetupCaptures& captures) {
    register_states(app, captures);
    const auto session = signin::signin_session(app);

    // A fresh session of the shared sign-in opens in place of the start address.
    const auto handoff = signin::start_handoff(*session, captures.start_url);
    const std::string first_address = handoff.session_address.value_or(captures.start_url);
    std::string content;
    if (is_http_text(first_address)) {
        auto parsed = url::parse(first_address);
        if (!parsed) return weft::fail("invalid start address");
        content = parsed->href();
    } else {
        content = weft::app_url("index.html");
    }

    const std::string boot_lang = installer_language();

    (void)app.build_window(splash_spec(captures, boot_lang));
    auto main = app.build_window(main_spec(captures, std::move(content), boot_lang));
    if (!main) return weft::fail(main.error());

    if (is_http_text(captures.start_url)) attach_offline_page(*main, app_display_title(), captures.start_url);

    if (session->on()) {
        signin::add_focus_check(session, *main, captures.start_url);
        signin::start_watcher(session, *main, captures.start_url);
    }

    std::thread(splash_closer, *main, app).detach();
    return {};
}

}  // namespace tavro
