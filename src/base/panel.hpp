// The panel this shell serves: its start address, parsed once at start-up and registered as a
// state, so gates, the own-page check and the window commands read one value. A test application
// may register another panel's address.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <url/url.hpp>
#include <weft/app.hpp>
#include <weft/result.hpp>

namespace tavro {

class Panel {
public:
    // Fails when the text is not an absolute address.
    static weft::Result<Panel> parse(std::string_view start_address);

    // The start address as the build gives it, and in its parsed form.
    const std::string& address() const { return text_; }
    const url::Url& url() const { return url_; }

    // A group's gate: the start address contains the group's panel path.
    bool under(std::string_view panel_path) const { return text_.find(panel_path) != std::string::npos; }

    // The same scheme, host and port (the scheme's default when none is written) as the panel.
    bool same_origin(const url::Url& other) const;

private:
    Panel(std::string text, url::Url url) : text_(std::move(text)), url_(std::move(url)) {}
    std::string text_;
    url::Url url_;
};

// This build's panel, parsed from the product data; stops the process if the constant is not an
// address (a broken build).
const std::shared_ptr<const Panel>& build_panel();

// The panel registered with the application, else this build's.
std::shared_ptr<const Panel> panel_of(const weft::App& app);

// Registers a panel value with the application (setup, and tests with another panel).
void manage_panel(weft::App& app, std::shared_ptr<const Panel> panel);

// A group's gate: nothing when the panel lies under `panel_path`, else the group's refusal text.
weft::Status gate(const weft::App& app, std::string_view panel_path, std::string_view refusal);

}  // namespace tavro
