// tavro_dorvel_installed: PowerShell's output read into entries, and the location filled from the
// icon reference.
#include <tavro/product.hpp>

#include "dorvel/installed.hpp"
#include "fixture.hpp"
#include "support/stand_ins.hpp"

namespace {

using weft::Json;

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

class Installed : public tavro::test::SlotTest {
protected:
    tavro::test::StandInPath path_;
};

TEST_F(Installed, ThroughPowerShell) {
    path_.add("powershell", "printf '\\357\\273\\277[{\"key\":\"TavroViewer\",\"name\":\"Viewer\",\"version\":\"2.1\","
                            "\"location\":\"\",\"icon\":\"\\\\\"/opt/Tavro/viewer.exe\\\\\",0\"}]\\r\\n'");
    EXPECT_EQ(later("tavro_dorvel_installed"),
              R"(ok:[{"icon":"\"/opt/Tavro/viewer.exe\",0","key":"TavroViewer","location":"/opt/Tavro","name":"Viewer","version":"2.1"}])");
    const auto calls = path_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                                  "Bypass", "-Command", tavro::dorvel::installed_apps_script()}));
}

TEST_F(Installed, WithoutPowerShellTheListIsEmpty) {
    EXPECT_EQ(later("tavro_dorvel_installed"), "ok:[]");
    path_.add("powershell", "echo 'not json'; exit 1");
    EXPECT_EQ(later("tavro_dorvel_installed"), "ok:[]");
}

}  // namespace
