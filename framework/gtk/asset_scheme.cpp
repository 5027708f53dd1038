// The asset scheme "weft": weft://localhost/<key> serves the context's embedded files.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

#include "app_impl.hpp"
#include "asset_scheme.hpp"
#include "window_impl.hpp"

namespace weft {

// Builds addresses in the asset scheme and answers requests for them from the embedded files. A
// request first has to pass the origin test, then its path is decoded into a key and looked up,
// and the bytes go back with a type chosen by extension. Refusals are answered as 403 and failed
// look-ups as 404, through the same finishing step as a hit. The window table and the page state
// kept there decide who may read.
std::string app_url(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return "weft://localhost/" + std::string(path);
}

namespace gtk {

namespace {

std::string mime_for(std::string_view key) {
    struct Kind {
        const char* ext;
        const char* mime;
    };
    static constexpr Kind kinds[] = {
        {".html", "text/html"},  {".htm", "text/html"},        {".js", "text/javascript"},
        {".mjs", "text/javascript"}, {".css", "text/css"},     {".json", "application/json"},
        {".png", "image/png"},   {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},   {".svg", "image/svg+xml"},    {".ico", "image/vnd.microsoft.icon"},
        {".webp", "image/webp"}, {".woff2", "font/woff2"},     {".woff", "font/woff"},
        {".ttf", "font/ttf"},    {".wasm", "application/wasm"}, {".txt", "text/plain"},
    };
    for (const auto& k : kinds)
        if (key.size() >= std::strlen(k.ext) && key.substr(key.size() - std::strlen(k.ext)) == k.ext) return k.mime;
    return "application/octet-stream";
}

// `body` stays the caller's: the stream takes its own reference, so callers release theirs right
// after this returns.
void finish(WebKitURISchemeRequest* request, int status, const char* mime, GBytes* body) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, mime);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void not_found(WebKitURISchemeRequest* request) {
    static constexpr char text[] = "not found";
    // The bytes are not copied, so the text has to be static; the size leaves out the terminating
    // zero.
    GBytes* body = g_bytes_new_static(text, sizeof text - 1);
    finish(request, 404, "text/plain", body);
    g_bytes_unref(body);
}

void forbidden(WebKitURISchemeRequest* request) {
    static constexpr char text[] = "forbidden";
    GBytes* body = g_bytes_new_static(text, sizeof text - 1);
    finish(request, 403, "text/plain", body);
    g_bytes_unref(body);
}

// The assets are the application's own pages': a request is answered for a document of this origin,
// or for the load that the framework let into the scheme (the webview is on its way to exactly this
// address), never for a page of another origin.
bool from_own_origin(AppImpl& app, WebKitURISchemeRequest* request) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    std::shared_ptr<WindowImpl> window;
    for (auto& w : app.all_windows())
        if (w->webview == view) window = w;
    // A view that matches no window in the table is refused, as is one whose window has closed.
    if (!window || window->closed) return false;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        const char* origin = soup_message_headers_get_one(headers, "Origin");
        // A request without an Origin header is not refused here; the tests below decide.
        if (origin && std::strcmp(origin, asset_origin) != 0) return false;
    }
    if (window->page.local) return true;
    const char* current = webkit_web_view_get_uri(view);
    return current && std::strcmp(current, webkit_uri_scheme_request_get_uri(request)) == 0;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    auto* app = static_cast<AppImpl*>(data);
    // Tested before the look-up, so a refused page gets the same 403 whether or not the file
    // exists.
    if (!from_own_origin(*app, request)) return forbidden(request);
    // The path stays encoded here so that it is decoded just once below: "/a%2520b" becomes
    // "/a%20b", not "/a b".
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_PATH, nullptr);
    if (!uri) return not_found(request);
    const char* host = g_uri_get_host(uri);
    std::string key;
    if (host && std::strcmp(host, "localhost") == 0) {
        // An escaped slash (%2F) makes this return null, which leaves the key empty and ends in
        // 404. The query is never read, so "/x.js?v=2" finds "/x.js".
        char* path = g_uri_unescape_string(g_uri_get_path(uri), "/");
        key = path ? path : "";
        g_free(path);
    }
    g_uri_unref(uri);
    if (key.empty() || key.front() != '/' || key.find('\0') != std::string::npos) return not_found(request);
    if (key == "/") key = "/index.html";
    auto bytes = app->context.assets ? app->context.assets->get(key) : std::nullopt;
    if (!bytes) return not_found(request);
    // The vector moves to the heap and the GBytes deletes it with its last reference, so the
    // file's contents are not copied again.
    auto* owned = new std::vector<std::uint8_t>(std::move(*bytes));
    GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                              [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
    finish(request, 200, mime_for(key).c_str(), body);
    g_bytes_unref(body);
}

}  // namespace

// The scheme handler keeps a plain pointer to `app`, so the application must outlive the context's
// use of the scheme.
void register_asset_scheme(AppImpl& app, WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, asset_scheme, serve, &app, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, asset_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, asset_scheme);
}

}  // namespace gtk
}  // namespace weft
