// The services of a Linux system: systemd's units of type service, asked over the system bus
// (org.freedesktop.systemd1's ListUnits for the loaded ones, ListUnitFiles for the installed
// rest). A system without systemd, or without a bus, has no services to list.
#include <gio/gio.h>

#include <algorithm>
#include <map>
#include <memory>

#include "system_monitor/queries.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

constexpr const char* kDestination = "org.freedesktop.systemd1";
constexpr const char* kPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";

struct Unref {
    void operator()(GDBusConnection* c) const {
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
    }
    void operator()(GVariant* v) const { g_variant_unref(v); }
    void operator()(GError* e) const { g_error_free(e); }
    void operator()(gchar* s) const { g_free(s); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

// A connection of our own to the system bus (DBUS_SYSTEM_BUS_ADDRESS when set), so no shared
// connection of the process is touched and a bus that went away is simply asked again next time.
Owned<GDBusConnection> system_bus() {
    GError* error = nullptr;
    Owned<gchar> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error));
    if (!address) {
        g_clear_error(&error);
        return nullptr;
    }
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address.get(), flags, nullptr, nullptr, &error);
    g_clear_error(&error);
    return Owned<GDBusConnection>(bus);
}

Owned<GVariant> call(GDBusConnection* bus, const char* method, const char* reply_type) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kDestination, kPath, kManager, method, nullptr,
                                                  G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                                                  nullptr, &error);
    g_clear_error(&error);
    return Owned<GVariant>(reply);
}

bool is_service(std::string_view name) {
    constexpr std::string_view suffix = ".service";
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// "name@.service": a template, which no one starts by itself.
bool is_template(std::string_view name) { return name.find("@.service") != std::string_view::npos; }

std::string base_name(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

struct Unit {
    std::string description;
    std::string active_state;  // empty: installed, not loaded
};

}  // namespace

std::string service_status(std::string_view active_state) {
    if (active_state == "active" || active_state == "reloading" || active_state == "refreshing") return "Running";
    if (active_state == "activating") return "StartPending";
    if (active_state == "deactivating") return "StopPending";
    return "Stopped";  // inactive, failed, not loaded
}

std::string service_start_type(std::string_view unit_file_state) {
    if (unit_file_state == "enabled" || unit_file_state == "enabled-runtime") return "Automatic";
    if (unit_file_state == "masked" || unit_file_state == "masked-runtime") return "Disabled";
    return "Manual";  // disabled, static, indirect, generated, transient, linked, none
}

weft::Json sysmon_services() {
    auto bus = system_bus();
    if (!bus) return {{"services", weft::Json::array()}};
    auto units_reply = call(bus.get(), "ListUnits", "(a(ssssssouso))");
    if (!units_reply) return {{"services", weft::Json::array()}};
    auto files_reply = call(bus.get(), "ListUnitFiles", "(a(ss))");

    std::map<std::string, Unit> units;
    {
        GVariantIter* iter = nullptr;
        g_variant_get(units_reply.get(), "(a(ssssssouso))", &iter);
        const gchar *name, *description, *load_state, *active_state, *sub_state, *following, *path, *job_type, *job_path;
        guint32 job_id;
        while (g_variant_iter_next(iter, "(&s&s&s&s&s&s&ou&s&o)", &name, &description, &load_state, &active_state,
                                   &sub_state, &following, &path, &job_id, &job_type, &job_path)) {
            // A unit something refers to but that has no file is no service of this system.
            if (!is_service(name) || std::string_view(load_state) == "not-found") continue;
            units[lossy_utf8(name)] = {lossy_utf8(description), active_state};
        }
        g_variant_iter_free(iter);
    }
    std::map<std::string, std::string> file_states;
    if (files_reply) {
        GVariantIter* iter = nullptr;
        g_variant_get(files_reply.get(), "(a(ss))", &iter);
        const gchar *path, *state;
        while (g_variant_iter_next(iter, "(&s&s)", &path, &state)) {
            const std::string name = lossy_utf8(base_name(path));
            if (!is_service(name) || std::string_view(state) == "alias") continue;
            file_states.emplace(name, state);
            if (!is_template(name)) units.try_emplace(name, Unit{name, ""});
        }
        g_variant_iter_free(iter);
    }

    std::vector<weft::Json> services;
    for (const auto& [name, unit] : units) {
        auto state = file_states.find(name);
        if (state == file_states.end())  // an instance is enabled as its template is
            if (const auto at = name.find('@'); at != std::string::npos)
                state = file_states.find(name.substr(0, at + 1) + ".service");
        services.push_back({{"DisplayName", unit.description.empty() ? name : unit.description},
                            {"Name", name},
                            {"StartType", service_start_type(state == file_states.end() ? "" : state->second)},
                            {"Status", service_status(unit.active_state)}});
    }
    return {{"services", one_or_array(std::move(services))}};
}

}  // namespace tavro::system_monitor
