#include "main/offline_page.hpp"

#include <memory>
#include <utility>

namespace tavro {

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string script_string_literal(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        // U+2028 and U+2029 end a line inside a script literal in older engines.
        if (u == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '<': out += "\\u003C"; break;  // no "</script>" or "<!--" inside the element
        default:
            if (u < 0x20 || u == 0x7F) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string offline_html(std::string_view title, std::string_view retry_url, std::int32_t status) {
    const std::string status_line = "\u06A9\u062F\u0650 \u062E\u0637\u0627 \u00B7 error " + std::to_string(status);
    const std::string t = html_escape(title);
    std::string html;
    html.reserve(2048 + 2 * title.size() + retry_url.size());
    html += "<!DOCTYPE html><html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>";
    html += t;
    html += "</title><style>"
            "html,body{margin:0;height:100%;background:#0b1220;color:#e6edf6;"
            "font-family:Vazirmatn,\"Segoe UI\",Tahoma,sans-serif}"
            "main{min-height:100%;display:flex;flex-direction:column;align-items:center;"
            "justify-content:center;gap:14px;padding:24px;text-align:center}"
            "h1{font-size:22px;margin:0}"
            "p{margin:0;color:#9fb0c8;line-height:1.9;max-width:520px}"
            ".en{direction:ltr;font-size:13px;color:#7f8ea6}"
            "button{margin-top:8px;padding:10px 26px;border-radius:12px;border:0;background:#2f8f5b;"
            "color:#fff;font-size:15px;cursor:pointer}"
            "small{color:#56657d;direction:ltr}"
            "</style></head><body><main>"
            "<div style=\"font-size:44px\">\U0001F4E1</div><h1>";
    html += t;
    html += "</h1><p>"
            "\u0628\u0647 \u06A9\u0627\u0631\u0633\u0627\u0632\u0650 Tavro \u062F\u0633\u062A\u0631\u0633\u06CC "
            "\u0646\u06CC\u0633\u062A. \u067E\u06CC\u0648\u0646\u062F\u0650 \u0627\u06CC\u0646\u062A\u0631\u0646\u062A "
            "\u0631\u0627 \u0628\u0631\u0631\u0633\u06CC \u06A9\u0646\u06CC\u062F\u061B \u0647\u0631 \u062F\u0647 "
            "\u062B\u0627\u0646\u06CC\u0647 \u062E\u0648\u062F\u0645\u0627\u0646 \u062F\u0648\u0628\u0627\u0631\u0647 "
            "\u0645\u06CC\u200C\u06A9\u0648\u0634\u06CC\u0645."
            "</p><p class=\"en\">The Tavro server cannot be reached. Check the internet connection \u2014 "
            "we retry every 10 seconds.</p>"
            "<button id=\"r\">\u062F\u0648\u0628\u0627\u0631\u0647 \u0628\u06A9\u0648\u0634 \u00B7 Retry</button><small>";
    html += html_escape(status_line);
    html += "</small></main><script>var U=";
    html += script_string_literal(retry_url);
    html += ";function go(){location.replace(U)}"
            "document.getElementById(\"r\").addEventListener(\"click\",go);"
            "setInterval(go,10000);</script></body></html>";
    return html;
}

void attach_offline_page(weft::WebviewWindow& main, std::string title, std::string start_url) {
    if (start_url.size() < 4 || start_url.compare(0, 4, "http") != 0) return;
    // The handler lives in the window's own webview: hold the window weakly.
    std::weak_ptr<weft::WindowImpl> weak = main.impl();
    auto show = [weak, title = std::move(title), url = std::move(start_url)](const weft::NavigationCompleted& done) {
        if (done.success) return;
        if (done.web_error_status == 14) return;  // cancelled, e.g. by another navigation
        auto impl = weak.lock();
        if (!impl) return;
        const std::string html = offline_html(title, url, done.web_error_status);
        // About:blank keeps the offline document off every granted origin.
        (void)weft::WebviewWindow(impl).with_webview([&html](weft::Webview& webview) {
            webview.navigate_to_string(html, "about:blank");
        });
    };
    (void)main.with_webview([show = std::move(show)](weft::Webview& webview) mutable {
        webview.set_builtin_error_page(false);
        webview.on_navigation_completed(std::move(show));
    });
}

}  // namespace tavro
