#include "main/windows.hpp"

#include <algorithm>

#include <url/url.hpp>

#include "base/arm.hpp"
#include "main/init_script.hpp"

namespace tavro {

namespace {

constexpr std::string_view kDefaultLabel = "tavro-game";
constexpr std::size_t kMaxLabel = 48;
constexpr double kDefaultWidth = 1280, kDefaultHeight = 800;
constexpr double kMaxWidth = 7680, kMaxHeight = 4320;
constexpr double kOpenMinWidth = 480, kOpenMinHeight = 360;
constexpr double kSizeMinWidth = 320, kSizeMinHeight = 240;
// Under a window manager, leaving full screen and maximized happens a little later.
constexpr int kRestoreWaitMs = 1500;

bool label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

weft::Result<weft::Json> from_status(const weft::Status& status) {
    if (!status) return weft::fail(status.error());
    return weft::Json(nullptr);
}

}  // namespace

std::string clean_window_label(const std::optional<std::string>& label) {
    std::string out;
    for (char c : label.value_or(std::string(kDefaultLabel))) {
        if (out.size() == kMaxLabel) break;
        if (label_char(c)) out.push_back(c);
    }
    return out.empty() ? std::string(kDefaultLabel) : out;
}

double limit_size(double value, double lower, double upper) { return std::min(std::max(value, lower), upper); }

std::string panel_window_script(std::string_view panel_href) {
    std::string script = "window.__TV_PANEL_URL=";
    script += js_quote(panel_href);
    script += ";\n";
    script += init_script();
    return script;
}

weft::Result<weft::Json> tavro_open_window(weft::App& app, const OpenWindowArgs& args) {
    const auto panel = panel_of(app);
    auto target = url::parse(args.url);
    if (!target) return weft::fail("tavro_open_window: bad address");
    auto host = target->host();
    if (target->scheme() != "https" || !host || host != panel->url().host())
        return weft::fail("tavro_open_window: foreign host refused");

    std::string label = clean_window_label(args.label);
    if (auto existing = app.get_window(label)) {
        (void)existing->show();
        (void)existing->set_focus();
        return weft::Json(nullptr);
    }

    weft::WindowSpec spec;
    spec.label = label;
    spec.url = target->href();
    spec.title = args.title.value_or("Tavro");
    spec.inner_size = {limit_size(args.width.value_or(kDefaultWidth), kOpenMinWidth, kMaxWidth),
                       limit_size(args.height.value_or(kDefaultHeight), kOpenMinHeight, kMaxHeight)};
    spec.focused = true;
    spec.init_scripts.push_back(panel_window_script(panel->url().href()));
    auto window = app.build_window(std::move(spec));
    if (!window) return weft::fail(std::move(window).error());
    (void)window->set_focus();
    return weft::Json(nullptr);
}

weft::Result<weft::Json> tavro_window_ctl(weft::WebviewWindow& window, std::string_view op,
                                          std::optional<double> width, std::optional<double> height) {
    if (op == "size") {
        (void)window.set_fullscreen(false);
        (void)window.unmaximize();
        window.wait_restored(kRestoreWaitMs);
        auto sized = window.set_size({limit_size(width.value_or(kDefaultWidth), kSizeMinWidth, kMaxWidth),
                                      limit_size(height.value_or(kDefaultHeight), kSizeMinHeight, kMaxHeight)});
        if (!sized) return weft::fail(sized.error());
        (void)window.center();
        return weft::Json(nullptr);
    }
    if (op == "close") return from_status(window.close());
    if (op == "front") {
        (void)window.show();
        return from_status(window.set_focus());
    }
    if (op == "ontop") return from_status(window.set_always_on_top(true));
    if (op == "notontop") return from_status(window.set_always_on_top(false));
    if (op == "framed") return from_status(window.set_decorations(true));
    if (op == "frameless") return from_status(window.set_decorations(false));
    if (op == "maximize") return from_status(window.maximize());
    if (op == "minimize") return from_status(window.minimize());
    if (op == "fullscreen") return from_status(window.set_fullscreen(true));
    return weft::fail("tavro_window_ctl: unknown op");
}

void tavro_open_window_arm(weft::Request&& request) {
    weft::spawn(std::move(request), weft::app_handle, weft::key<std::string>("url"), weft::opt<double>("width"),
                weft::opt<double>("height"), weft::opt<std::string>("label"), weft::opt<std::string>("title"),
                [](weft::App app, std::string url, std::optional<double> width, std::optional<double> height,
                   std::optional<std::string> label, std::optional<std::string> title) {
                    return tavro_open_window(app, {std::move(url), width, height, std::move(label), std::move(title)});
                });
}

void tavro_window_ctl_arm(weft::Request&& request) {
    weft::spawn(std::move(request), weft::caller, weft::key<std::string>("op"), weft::opt<double>("width"),
                weft::opt<double>("height"),
                [](weft::WebviewWindow window, const std::string& op, std::optional<double> width,
                   std::optional<double> height) { return tavro_window_ctl(window, op, width, height); });
}

}  // namespace tavro
