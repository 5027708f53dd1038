// The session's start-up items from XDG autostart folders made for the test.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "helpers.hpp"
#include "system_monitor/queries.hpp"

namespace sm = tavro::system_monitor;
using weft::Json;

namespace {

std::string entry(const std::string& name, const std::string& exec, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

struct Folders {
    tavro::test::TempDir dir;
    std::string user = dir.str() + "/home/autostart", first = dir.str() + "/xdg1/autostart",
                second = dir.str() + "/xdg2/autostart";
    tavro::test::ScopedEnv home{"XDG_CONFIG_HOME", dir.str() + "/home"};
    tavro::test::ScopedEnv dirs{"XDG_CONFIG_DIRS", dir.str() + "/xdg1:relative/xdg:" + dir.str() + "/xdg2"};
    tavro::test::ScopedEnv desktop{"XDG_CURRENT_DESKTOP", std::string("ubuntu:GNOME")};
};

std::string own_name() { return getpwuid(getuid())->pw_name; }

TEST(Startup, UserEntriesFirstShadowingHiddenAndOtherDesktopsLeftOut) {
    Folders f;
    f.dir.write("home/autostart/shared.desktop", entry("Mine", "mine --flag 'a b'"));
    f.dir.write("xdg1/autostart/shared.desktop", entry("System's", "system"));
    f.dir.write("home/autostart/off.desktop", entry("Off", "off", "Hidden=true\n"));  // hides the system one too
    f.dir.write("xdg2/autostart/off.desktop", entry("Off system", "off"));
    f.dir.write("xdg1/autostart/kde.desktop", entry("KDE only", "k", "OnlyShowIn=KDE;\n"));
    f.dir.write("xdg1/autostart/notgnome.desktop", entry("Not GNOME", "n", "NotShowIn=XFCE;GNOME;\n"));
    f.dir.write("xdg1/autostart/gnome.desktop", entry("GNOME too", "g", "OnlyShowIn=XFCE;GNOME;\n"));
    f.dir.write("xdg2/autostart/later.desktop", entry("L\xC3\xA4ter", "later", "Name[xx]=Other\n"));
    f.dir.write("xdg2/autostart/noexec.desktop", "[Desktop Entry]\nType=Application\nName=No command\n");
    f.dir.write("xdg2/autostart/notes.txt", entry("Not an entry", "x"));
    f.dir.write("xdg2/autostart/broken.desktop", "this is no key file\n");
    f.dir.write("relative/xdg/autostart/far.desktop", entry("Relative", "r"));

    const Json expected = Json::array({
        {{"Command", "mine --flag 'a b'"}, {"Location", f.user}, {"Name", "Mine"}, {"User", own_name()}},
        {{"Command", "g"}, {"Location", f.first}, {"Name", "GNOME too"}, {"User", "Public"}},
        {{"Command", "later"}, {"Location", f.second}, {"Name", "L\xC3\xA4ter"}, {"User", "Public"}},
        {{"Command", nullptr}, {"Location", f.second}, {"Name", "No command"}, {"User", "Public"}},
    });
    EXPECT_EQ(sm::sysmon_startup(), (Json{{"startup", expected}}));
}

TEST(Startup, OneItemIsAnObjectNoneTheEmptyArray) {
    Folders f;
    EXPECT_EQ(sm::sysmon_startup().dump(), "{\"startup\":[]}");  // no folders at all
    f.dir.write("xdg2/autostart/only.desktop", entry("Only", "only"));
    EXPECT_EQ(sm::sysmon_startup(),
              (Json{{"startup", {{"Command", "only"}, {"Location", f.second}, {"Name", "Only"}, {"User", "Public"}}}}));

    // Without XDG_CONFIG_HOME the user's folder is under HOME.
    tavro::test::ScopedEnv no_home("XDG_CONFIG_HOME", std::nullopt);
    tavro::test::ScopedEnv home("HOME", f.dir.str() + "/h");
    tavro::test::ScopedEnv system("XDG_CONFIG_DIRS", std::string("/nonexistent-tavro"));
    f.dir.write("h/.config/autostart/h.desktop", entry("H", "h"));
    EXPECT_EQ(sm::sysmon_startup()["startup"]["Location"], f.dir.str() + "/h/.config/autostart");
}

}  // namespace
