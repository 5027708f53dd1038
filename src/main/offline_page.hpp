// The main window's own page for a panel host that cannot be reached.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <weft/window.hpp>

namespace tavro {

// Text for HTML element content and attributes: & first, then <, > and the double quote.
std::string html_escape(std::string_view text);

// A script string literal whose value is exactly `text`, safe inside a <script> element.
std::string script_string_literal(std::string_view text);

// The whole offline document for a failed navigation with web error status `status`.
std::string offline_html(std::string_view title, std::string_view retry_url, std::int32_t status);

// Replaces the runtime's error page of `main` by the offline page when `start_url` is an http(s)
// address; any failure leaves the window as it is.
void attach_offline_page(weft::WebviewWindow& main, std::string title, std::string start_url);

}  // namespace tavro
