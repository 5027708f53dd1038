// The services through a stand-in systemd manager on a private bus: the real client code, the
// real D-Bus daemon and wire format, and the manager's two calls answered from a table.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "helpers.hpp"
#include "support/request.hpp"
#include "system_monitor/queries.hpp"

namespace sm = tavro::system_monitor;
using weft::Json;

extern char** environ;

namespace {

// A private dbus-daemon, ended with the test.
class PrivateBus {
public:
    PrivateBus() {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const std::string listen = "--address=unix:path=" + dir_.str() + "/bus";
        const std::string print = "--print-address=" + std::to_string(fds[1]);
        std::vector<std::string> argv{"dbus-daemon", "--session", "--nofork", "--nopidfile", listen, print};
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, args.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(fds[0]);
    }
    ~PrivateBus() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& address() const { return address_; }
    std::string socket() const { return dir_.str() + "/bus"; }

private:
    tavro::test::TempDir dir_;
    pid_t pid_ = -1;
    std::string address_;
};

struct UnitRow {
    std::string name, description, load, active;
};
struct FileRow {
    std::string path, state;
};

const char* kIntrospection =
    "<node><interface name='org.freedesktop.systemd1.Manager'>"
    "<method name='ListUnits'><arg type='a(ssssssouso)' direction='out'/></method>"
    "<method name='ListUnitFiles'><arg type='a(ss)' direction='out'/></method>"
    "</interface></node>";

// org.freedesktop.systemd1 on the bus, answering from its tables on a thread of its own.
class StandInSystemd {
public:
    explicit StandInSystemd(const std::string& address) : address_(address) {
        thread_ = std::thread([this] { serve(); });
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return ready_; });
    }
    ~StandInSystemd() {
        g_main_loop_quit(loop_);
        thread_.join();
    }
    void set(std::vector<UnitRow> units, std::vector<FileRow> files) {
        std::lock_guard lock(mu_);
        units_ = std::move(units);
        files_ = std::move(files);
    }
    bool owned() const { return owned_; }
    // How long each answer takes.
    void slow_by(std::chrono::milliseconds delay) { delay_ = delay; }

private:
    static void method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant*,
                       GDBusMethodInvocation* invocation, gpointer self) {
        auto* me = static_cast<StandInSystemd*>(self);
        std::this_thread::sleep_for(me->delay_.load());
        std::lock_guard lock(me->mu_);
        GVariantBuilder b;
        if (std::string_view(name) == "ListUnits") {
            g_variant_builder_init(&b, G_VARIANT_TYPE("a(ssssssouso)"));
            for (const auto& u : me->units_)
                g_variant_builder_add(&b, "(ssssssouso)", u.name.c_str(), u.description.c_str(), u.load.c_str(),
                                      u.active.c_str(), "running", "", "/org/freedesktop/systemd1/unit/x", 0u, "", "/");
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ssssssouso))", &b));
        } else {
            g_variant_builder_init(&b, G_VARIANT_TYPE("a(ss)"));
            for (const auto& f : me->files_) g_variant_builder_add(&b, "(ss)", f.path.c_str(), f.state.c_str());
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ss))", &b));
        }
    }

    void serve() {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address_.c_str(), flags, nullptr, nullptr, nullptr);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable{method, nullptr, nullptr, {}};
        if (bus) {
            g_dbus_connection_register_object(bus, "/org/freedesktop/systemd1", info->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.systemd1", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
                nullptr, nullptr);
            if (reply) {
                guint32 answer = 0;
                g_variant_get(reply, "(u)", &answer);
                owned_ = answer == 1;
                g_variant_unref(reply);
            }
        }
        {
            std::lock_guard lock(mu_);
            ready_ = true;
        }
        cv_.notify_all();
        g_main_loop_run(loop_);
        if (bus) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_dbus_node_info_unref(info);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::string address_;
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::mutex mu_;
    std::condition_variable cv_;
    bool ready_ = false, owned_ = false;
    std::vector<UnitRow> units_;
    std::vector<FileRow> files_;
    std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
};

Json service(const char* name, const char* display, const char* status, const char* start) {
    return {{"DisplayName", display}, {"Name", name}, {"StartType", start}, {"Status", status}};
}

TEST(Services, EveryStateFromTheManagersTwoLists) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    tavro::test::ScopedEnv system_bus("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    StandInSystemd systemd(bus.address());
    ASSERT_TRUE(systemd.owned());
    systemd.set(
        {
            {"ssh.service", "OpenBSD Secure Shell server", "loaded", "active"},
            {"cups.service", "Dienst f\xC3\xBCr Drucker", "loaded", "inactive"},
            {"boot.service", "Starting up", "loaded", "activating"},
            {"halt.service", "Going down", "loaded", "deactivating"},
            {"crash.service", "Failed one", "loaded", "failed"},
            {"nginx.service", "Web server", "loaded", "reloading"},
            {"off.service", "Masked", "masked", "inactive"},
            {"getty@tty1.service", "Getty on tty1", "loaded", "active"},
            {"gone.service", "gone.service", "not-found", "inactive"},  // referred to, no file
            {"ssh.socket", "A socket", "loaded", "active"},
        },
        {
            {"/lib/systemd/system/ssh.service", "enabled"},
            {"/lib/systemd/system/sshd.service", "alias"},
            {"/lib/systemd/system/cups.service", "disabled"},
            {"/lib/systemd/system/boot.service", "static"},
            {"/etc/systemd/system/halt.service", "enabled-runtime"},
            {"/lib/systemd/system/nginx.service", "indirect"},
            {"/etc/systemd/system/off.service", "masked"},
            {"/lib/systemd/system/getty@.service", "enabled"},
            {"/lib/systemd/system/spare.service", "disabled"},  // installed, never loaded
            {"/lib/systemd/system/x.timer", "enabled"},
        });
    const Json expected = Json::array({
        service("boot.service", "Starting up", "StartPending", "Manual"),
        service("crash.service", "Failed one", "Stopped", "Manual"),
        service("cups.service", "Dienst f\xC3\xBCr Drucker", "Stopped", "Manual"),
        service("getty@tty1.service", "Getty on tty1", "Running", "Automatic"),
        service("halt.service", "Going down", "StopPending", "Automatic"),
        service("nginx.service", "Web server", "Running", "Manual"),
        service("off.service", "Masked", "Stopped", "Disabled"),
        service("spare.service", "spare.service", "Stopped", "Manual"),
        service("ssh.service", "OpenBSD Secure Shell server", "Running", "Automatic"),
    });
    EXPECT_EQ(sm::sysmon_services(), (Json{{"services", expected}}));

    systemd.set({{"one.service", "The one", "loaded", "active"}}, {});
    EXPECT_EQ(sm::sysmon_services(), (Json{{"services", service("one.service", "The one", "Running", "Manual")}}));
    systemd.set({}, {});
    EXPECT_EQ(sm::sysmon_services().dump(), "{\"services\":[]}");
}

TEST(Services, NoManagerOrNoBusListsNone) {
    PrivateBus bus;
    {
        tavro::test::ScopedEnv system_bus("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
        EXPECT_EQ(sm::sysmon_services().dump(), "{\"services\":[]}");  // a bus without systemd
    }
    tavro::test::ScopedEnv system_bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + bus.socket() + ".missing");
    EXPECT_EQ(sm::sysmon_services().dump(), "{\"services\":[]}");
}

TEST(Services, ASlowManagerHoldsOnlyTheGroupsLaneNotTheDispatcher) {
    PrivateBus bus;
    tavro::test::ScopedEnv system_bus("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    tavro::test::TempDir empty;
    tavro::test::ScopedEnv config("XDG_CONFIG_HOME", empty.str());
    tavro::test::ScopedEnv dirs("XDG_CONFIG_DIRS", empty.str());
    StandInSystemd systemd(bus.address());
    ASSERT_TRUE(systemd.owned());
    systemd.set({{"one.service", "The one", "loaded", "active"}}, {});
    systemd.slow_by(std::chrono::milliseconds(1500));

    auto app = tavro::test::panel_app("system-monitor");
    auto services = tavro::test::call("sysmon_services", Json::object(), app);
    EXPECT_TRUE(services.handled);
    EXPECT_EQ(services.answer, "");  // the dispatcher did not wait for the manager
    auto startup = tavro::test::call("sysmon_startup", Json::object(), app);
    // A quick command of the group answers at once meanwhile.
    EXPECT_EQ(tavro::test::call("sysmon_run", {{"cmd", " "}}, app).answer, "err:empty");
    EXPECT_EQ(services.box->now(), "");
    EXPECT_EQ(startup.box->now(), "");  // behind the slow one on the lane, in arrival order

    EXPECT_EQ(startup.box->wait(), "ok:{\"startup\":[]}");
    EXPECT_EQ(services.box->now(),
              "ok:{\"services\":{\"DisplayName\":\"The one\",\"Name\":\"one.service\",\"StartType\":\"Manual\","
              "\"Status\":\"Running\"}}");
}

}  // namespace
