// tavro_dorvel_installed: PowerShell's output read into entries, and the location filled from the
// icon reference.
#include <tavro/product.hpp>

#include "dorvel/installed.hpp"
#include "fixture.hpp"

namespace {

using weft::Json;
namespace fs = std::filesystem;

Json entry(const std::string& location, const std::string& icon) {
    return Json{{"key", "k"}, {"name", "n"}, {"version", "1"}, {"location", location}, {"icon", icon}};
}

TEST(InstalledApps, LocationFromTheIcon) {
    struct Case {
        Json in;
        Json location;  // null: unchanged (absent when it was absent)
    } cases[] = {
        {entry("", "\"/opt/Tavro/viewer.exe\",0"), "/opt/Tavro"},
        {entry("", "/apps/tool.exe,1"), "/apps"},
        {entry("", "tool.exe"), ""},
        {entry("/kept", "/other/x.exe"), "/kept"},
        {entry("", ""), ""},       // an empty path has no folder: unchanged
        {entry("", "/"), ""},      // nor has the root
        {entry("", "\"\""), ""},  // only quotes
        {entry("", "/a/b/"), "/a"},
        {Json{{"icon", "/x/y.exe"}}, "/x"},
        {Json{{"location", ""}, {"icon", 5}}, ""},  // an icon that is no text leaves it
    };
    for (const auto& c : cases) {
        auto out = tavro::dorvel::fill_app_location(c.in);
        EXPECT_EQ(out.value("location", Json()), c.location) << c.in.dump();
        out.erase("location");
        auto in = c.in;
        in.erase("location");
        EXPECT_EQ(out, in) << "nothing else changes";
    }
}

TEST(InstalledApps, OutputShapes) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string one = R"({"key":"a","name":"A","version":"1","location":"","icon":"/opt/a/a.exe"})";
    struct Case {
        std::string out;
        Json apps;
    } cases[] = {
        {bom + bom + "[" + one + "," + one + "]\r\n", Json::array({entry("/opt/a", "/opt/a/a.exe"), entry("/opt/a", "/opt/a/a.exe")})},
        {"  " + one + "\n", Json::array({entry("/opt/a", "/opt/a/a.exe")})},
        {"[]", Json::array()},
        {"", Json::array()},
        {"\n\n", Json::array()},
        {"42", Json::array()},
        {"\"text\"", Json::array()},
        {"[{\"key\":", Json::array()},
        {"WARNING: something\n[]", Json::array()},
    };
    for (auto& c : cases) {
        for (auto& e : c.apps) e["key"] = "a", e["name"] = "A";
        EXPECT_EQ(tavro::dorvel::parse_installed_apps(c.out), c.apps) << c.out;
    }
}

TEST(InstalledApps, TheQueryNamesTheMakerInBothScripts) {
    const auto script = tavro::dorvel::installed_apps_script();
    EXPECT_NE(script.find("-match '" + std::string(tavro::product::maker_name_fa) + "|tavro'"), std::string::npos);
    EXPECT_EQ(script.find('\n'), std::string::npos);
    EXPECT_TRUE(script.starts_with("[Console]::OutputEncoding=[Text.Encoding]::UTF8; "));
    EXPECT_TRUE(script.ends_with("ConvertTo-Json -InputObject @($r) -Compress"));
}

TEST(InstalledApps, TheWindowsCommandLine) {
    EXPECT_EQ(tavro::dorvel::installed_apps_command(),
              (std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                        "-Command", tavro::dorvel::installed_apps_script()}));
}

// A package database under a fixture root: dpkg's status file, the packages' file lists and their
// desktop entries.
class Packages : public tavro::test::SlotTest {
protected:
    void file(const std::string& path, const std::string& text) {
        fs::create_directories((tmp_ / path).parent_path());
        tavro::test::write_file(tmp_ / path, text);
    }
    static std::string package(const std::string& name, const std::string& maintainer,
                               const std::string& status = "install ok installed") {
        return "Package: " + name + "\nStatus: " + status + "\nPriority: optional\nMaintainer: " + maintainer +
               "\nArchitecture: amd64\nVersion: 2.1-1\nDescription: " + name + " summary\n more text\n .\n end\n\n";
    }
};

TEST_F(Packages, TheMakersInstalledPackages) {
    const std::string fa(tavro::product::maker_name_fa);
    file("var/lib/dpkg/status",
         package("tavro-viewer", "Tavro Team <dev@tavro.test>") + package("other-tool", "Someone <a@b.test>") +
             package("persian", fa + " <fa@tavro.test>") + package("TAVRO-named", "Another Firm <x@y.test>") +
             package("gone", "Tavro <t@tavro.test>", "deinstall ok config-files") +
             package("half", "Tavro <t@tavro.test>", "install ok half-installed"));
    // The viewer: an absolute program path in its desktop entry.
    file("var/lib/dpkg/info/tavro-viewer.list",
         "/.\n/opt/Tavro Viewer\n/opt/Tavro Viewer/viewer\n/usr/share/applications/tavro-viewer.desktop\n");
    file("usr/share/applications/tavro-viewer.desktop",
         "[Desktop Entry]\nType=Application\nName=Tavro Viewer\nName[fa]=x\nExec=\"/opt/Tavro Viewer/viewer\" %U\n"
         "Icon=/opt/Tavro Viewer/icon.png\n");
    // The Persian-named one: a multi-arch list, a bare program name found among its files.
    file("var/lib/dpkg/info/persian:amd64.list", "/usr/lib/persian/run-me\n/usr/share/applications/p.desktop\n");
    file("usr/share/applications/p.desktop", "[Desktop Entry]\nName=P\nExec=run-me --flag\nIcon=persian-icon\n");
    // No list and no desktop entry: the description's first line, the location empty.
    const Json apps = tavro::dorvel::installed_packages(tmp_);
    EXPECT_EQ(apps, Json::parse(R"([
        {"key":"tavro-viewer","name":"Tavro Viewer","version":"2.1-1","location":"/opt/Tavro Viewer",
         "icon":"/opt/Tavro Viewer/icon.png"},
        {"key":"persian","name":"P","version":"2.1-1","location":"/usr/lib/persian","icon":"persian-icon"},
        {"key":"TAVRO-named","name":"TAVRO-named summary","version":"2.1-1","location":"","icon":""}
    ])")) << apps.dump();
}

TEST_F(Packages, NoDatabaseIsAnEmptyList) {
    EXPECT_EQ(tavro::dorvel::installed_packages(tmp_), Json::array());
    file("var/lib/dpkg/status", "");
    EXPECT_EQ(tavro::dorvel::installed_packages(tmp_), Json::array());
}

}  // namespace
