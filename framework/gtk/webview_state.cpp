// What the webview has committed, and the result of each navigation.
//
// The committed address is the committing document's: the webview's current address may already be
// that of a load the framework has just started (webkit_web_view_load_uri makes it current at once),
// so the main resource's address is taken when the commit brought a new one, and the document's own
// bridge then says where it is, before any of its calls can be taken.
//
// WebKit announces a provisional address through notify::uri just before load-changed STARTED, so an
// address change is taken as a same-document one only when no load starts in the same turn and it
// keeps the committed document's origin.
#include <glib.h>

#include <cstring>

#include "asset_scheme.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

struct LoadState {
    bool failed = false;
    std::int32_t status = 0;
    GTlsCertificateFlags tls_flags = GTlsCertificateFlags(0);
    bool error_page_next = false;  // WebKit's own error page is the next load, at `failed_uri`
    std::string failed_uri;
    bool quiet = false;  // this load is that error page: not a navigation of the page
    bool error_page = false;  // the committed document is WebKit's error page
    WebKitWebResource* main_resource = nullptr;  // at the last commit (a reference is held)

    LoadState() = default;
    LoadState(const LoadState&) = delete;
    LoadState& operator=(const LoadState&) = delete;
    ~LoadState() {
        if (main_resource) g_object_unref(main_resource);
    }
};

LoadState& load_state(WindowImpl& w) {
    // One per window, kept beside the window's GTK objects.
    auto* s = static_cast<LoadState*>(g_object_get_data(G_OBJECT(w.webview), "weft-load"));
    if (!s) {
        s = new LoadState;
        g_object_set_data_full(G_OBJECT(w.webview), "weft-load", s, [](gpointer p) { delete static_cast<LoadState*>(p); });
    }
    return *s;
}

void set_address(PageState& p, std::string address, bool error_page) {
    p.address = std::move(address);
    p.parsed = error_page ? std::nullopt : acl::PageAddress::parse(p.address);
    p.local = p.parsed && p.parsed->scheme() == asset_scheme && p.parsed->host() == "localhost";
}

// The address of the document that committed. WebKit's own error page carries the failed address
// but none of its content: it counts as no origin.
void commit(WindowImpl& w, WebKitWebView* view, LoadState& s) {
    auto& p = w.page;
    const char* current = webkit_web_view_get_uri(view);
    std::string address = current ? current : "";
    WebKitWebResource* main = webkit_web_view_get_main_resource(view);
    if (main && main != s.main_resource) {
        g_object_ref(main);
        if (s.main_resource) g_object_unref(s.main_resource);
        s.main_resource = main;
        const char* loaded = webkit_web_resource_get_uri(main);
        if (!s.quiet && loaded && *loaded) address = loaded;
    }
    s.error_page = s.quiet;
    set_address(p, std::move(address), s.error_page);
    p.provisional = false;
    p.document++;
    p.key.clear();
    p.listeners.clear();
    p.uri_check++;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& w = *static_cast<WindowImpl*>(data);
    auto& s = load_state(w);
    switch (event) {
        case WEBKIT_LOAD_STARTED: {
            w.page.provisional = true;
            w.page.uri_check++;  // the address change that came with this start is provisional
            const char* uri = webkit_web_view_get_uri(view);
            s.quiet = s.error_page_next && uri && s.failed_uri == uri;
            s.error_page_next = false;
            s.failed = false;
            s.status = 0;
            s.tls_flags = GTlsCertificateFlags(0);
            break;
        }
        case WEBKIT_LOAD_REDIRECTED: break;
        case WEBKIT_LOAD_COMMITTED: commit(w, view, s); break;
        case WEBKIT_LOAD_FINISHED: {
            w.page.provisional = false;
            if (s.quiet) {
                s.quiet = false;
                break;
            }
            const char* uri = webkit_web_view_get_uri(view);
            w.complete_navigation({!s.failed, s.failed ? s.status : 0, uri ? uri : ""});
            break;
        }
    }
}

// Whether WebKit shows its own error page for `error` when the handlers leave it to WebKit.
bool shows_error_page(const GError* error) {
    return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
           !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
           !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* failing_uri, GError* error, gpointer data) {
    auto& w = *static_cast<WindowImpl*>(data);
    auto& s = load_state(w);
    w.page.provisional = false;
    s.failed = true;
    s.status = web_error_status(error, s.tls_flags);
    if (!w.builtin_error_page) return TRUE;  // nothing shown: the handlers decide what comes next
    s.error_page_next = shows_error_page(error);
    s.failed_uri = failing_uri ? failing_uri : "";
    return FALSE;
}

gboolean on_tls_errors(WebKitWebView*, const char*, GTlsCertificate*, GTlsCertificateFlags errors, gpointer data) {
    load_state(*static_cast<WindowImpl*>(data)).tls_flags = errors;
    return FALSE;  // refused: load-failed follows
}

struct UriCheck {
    std::weak_ptr<WindowImpl> window;
    std::uint64_t seq;
};

gboolean check_uri(gpointer data) {
    auto* c = static_cast<UriCheck*>(data);
    auto w = c->window.lock();
    if (!w || w->closed || w->page.provisional || w->page.uri_check != c->seq) return G_SOURCE_REMOVE;
    const char* uri = webkit_web_view_get_uri(w->webview);
    auto parsed = acl::PageAddress::parse(uri ? uri : "");
    // Same scheme, host and port (the origin of a non-special scheme such as ours is opaque).
    const auto& now = w->page.parsed;
    if (parsed && now && parsed->same_origin(*now)) {
        w->page.address = uri;
        w->page.parsed = std::move(parsed);
    }
    return G_SOURCE_REMOVE;
}

void on_uri(WebKitWebView*, GParamSpec*, gpointer data) {
    auto& w = *static_cast<WindowImpl*>(data);
    if (w.page.provisional || w.page.document == 0) return;
    auto* c = new UriCheck{w.weak_from_this(), ++w.page.uri_check};
    g_idle_add_full(G_PRIORITY_HIGH, check_uri, c, [](gpointer p) { delete static_cast<UriCheck*>(p); });
}

// Navigations into the asset scheme: a document of its own origin may go there, and so may the
// loads the framework starts (webkit_web_view_load_uri makes the requested address the webview's
// current one before the navigation is decided); a page of another origin may not.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto& w = *static_cast<WindowImpl*>(data);
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto address = acl::PageAddress::parse(target ? target : "");
    if (!address || address->scheme() != asset_scheme) return FALSE;
    const char* current = webkit_web_view_get_uri(view);
    const bool started_here = current && std::strcmp(current, target) == 0 && !webkit_navigation_action_is_redirect(action);
    if (w.page.local || started_here) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

void document_registered(WindowImpl& w, std::string_view address) {
    // Told by the document's bridge before any page code ran, so it cannot be another document's.
    auto& p = w.page;
    if (load_state(w).error_page) return;
    auto own = acl::PageAddress::parse(address);
    if (own && p.parsed && own->same_origin(*p.parsed)) return;
    set_address(p, std::string(address), false);
}

void track_page(WindowImpl& w) {
    g_signal_connect(w.webview, "decide-policy", G_CALLBACK(on_decide_policy), &w);
    g_signal_connect(w.webview, "load-changed", G_CALLBACK(on_load_changed), &w);
    g_signal_connect(w.webview, "load-failed", G_CALLBACK(on_load_failed), &w);
    g_signal_connect(w.webview, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), &w);
    g_signal_connect(w.webview, "notify::uri", G_CALLBACK(on_uri), &w);
}

}  // namespace weft::gtk

namespace weft {

void WindowImpl::complete_navigation(const NavigationCompleted& done) {
    // A handler may navigate again; it works on a copy of the list.
    auto handlers = navigation_handlers;
    for (auto& h : handlers) h(done);
}

void WindowImpl::notify(const WindowEvent& event) {
    auto listeners = window_listeners;
    for (auto& l : listeners) l(event);
}

}  // namespace weft
