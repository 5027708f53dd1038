// The resources plugin and the table behind every resource id: which document a resource belongs
// to, what goes when that document goes, and clicks handed back to the page that made them.
#include <webkit2/webkit2.h>

#include <typeindex>

#include "app_impl.hpp"
#include "bridge.hpp"
#include "plugins.hpp"
#include "resources.hpp"
#include "weft/arm.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

bool Owner::current() const {
    auto w = window.lock();
    return w && !w->closed && w->page.document == document;
}

std::uint64_t Resources::add(Resource resource, Owner owner, bool app_wide) {
    const std::uint64_t rid = next_++;
    table.emplace(rid, Entry{std::move(resource), std::move(owner), app_wide});
    return rid;
}

Result<Resource> Resources::find(std::uint64_t rid, const WindowImpl& caller) {
    auto it = table.find(rid);
    if (it == table.end()) return fail(unknown_rid_text(rid));
    const Entry& e = it->second;
    // Another document's resources are as unknown to a page as closed ones.
    if (!e.app_wide && (e.owner.window.lock().get() != &caller || e.owner.document != caller.page.document))
        return fail(unknown_rid_text(rid));
    return e.resource;
}

bool Resources::remove(std::uint64_t rid) { return table.erase(rid) > 0; }

Resources* existing_resources(AppImpl& app) { return static_cast<Resources*>(app.state(typeid(Resources)).get()); }

Resources& resources(AppImpl& app) {
    if (auto* r = existing_resources(app)) return *r;
    app.manage(typeid(Resources), std::make_shared<Resources>());
    return *existing_resources(app);
}

Owner owner_of(WindowImpl& caller) { return Owner{caller.weak_from_this(), caller.page.document}; }

std::string unknown_rid_text(std::uint64_t rid) { return "unknown resource id " + std::to_string(rid); }

std::string unknown_kind_text(std::uint64_t rid, std::string_view kind) {
    return "resource id " + std::to_string(rid) + " is not " + std::string(kind);
}

void deliver_to(const Owner& owner, std::uint64_t handler, const std::string& event, const Json& payload) {
    auto w = owner.window.lock();
    if (!owner.current() || !w->webview) return;
    const auto text = [](const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
    const std::string message = text(Json{{"event", event}, {"ids", Json::array({handler})}, {"payload", payload}});
    const std::string script = "weftDeliver(" + text(Json(message)) + ")";
    webkit_web_view_evaluate_javascript(w->webview, script.data(), gssize(script.size()), bridge_world, nullptr,
                                        nullptr, nullptr, nullptr);
}

namespace {

// Drops what belongs to documents no longer shown: their ids, the bars and tray menus they gave.
void drop_stale(AppImpl& app, Resources& r) {
    std::erase_if(r.table, [](const auto& kv) { return !kv.second.app_wide && !kv.second.owner.current(); });
    std::erase_if(r.window_menus, [](const Resources::WindowMenu& m) {
        auto w = m.window.lock();
        return !w || w->closed || !m.menu->owner.current();
    });
    if (r.app_menu && !r.app_menu->owner.current()) r.app_menu.reset();
    for (auto& [rid, e] : r.table) {
        if (auto* tray = std::get_if<std::shared_ptr<Tray>>(&e.resource))
            if ((*tray)->menu && !(*tray)->menu->owner.current()) set_tray_menu(app, **tray, nullptr);
    }
    for (auto& w : app.all_windows())
        if (!w->closed) refresh_bar(app, *w);
    rebuild_views(app);  // pop-ups of a gone document close
}

}  // namespace

void document_gone(WindowImpl& w) {
    auto app = w.app.lock();
    if (!app) return;
    if (auto* r = existing_resources(*app)) drop_stale(*app, *r);
}

void drop_all_resources(AppImpl& app) {
    auto* r = existing_resources(app);
    if (!r) return;
    for (auto& [rid, e] : r->table)
        if (auto* tray = std::get_if<std::shared_ptr<Tray>>(&e.resource)) drop_tray(app, **tray);
    r->table.clear();
    r->window_menus.clear();
    r->app_menu.reset();
    rebuild_views(app);
}

void serve_resources(AppImpl& app, WindowImpl& caller, std::string_view command, Request&& req) {
    if (command != "close") return req.resolver.reject(not_found_text(req.name));
    serve(req, key<std::uint64_t>("rid"), [&](std::uint64_t rid) -> Status {
        auto& r = resources(app);
        auto found = r.find(rid, caller);
        if (!found) return fail(found.error());
        if (auto* tray = std::get_if<std::shared_ptr<Tray>>(&*found)) drop_tray(app, **tray);
        r.remove(rid);
        return {};
    });
}

}  // namespace weft::gtk
