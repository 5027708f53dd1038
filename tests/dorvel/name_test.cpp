// The installer-name rule shared by both begin commands.
#include <gtest/gtest.h>

#include "dorvel/transfer.hpp"

namespace {

std::string kept(const std::string& name) {
    auto r = tavro::dorvel::sanitize_installer_name(name);
    return r ? *r : "ERR:" + r.error();
}

TEST(InstallerName, Table) {
    const std::string a124(124, 'a');
    struct Case {
        std::string in, out;
    } cases[] = {
        // the last part of either kind of path
        {"C:\\Users\\me\\Downloads\\My Setup (2).EXE", "MySetup2.EXE"},
        {"/home/me/tool.exe", "tool.exe"},
        {"a\\b/c\\setup.msi", "setup.msi"},
        {"setup/", "ERR:bad installer name"},
        {"setup\\", "ERR:bad installer name"},
        // only ASCII letters, digits, "-", "." and "_" stay
        {"s\xc3\xa9tup:v1?_x-y.msi", "stupv1_x-y.msi"},
        {"app setup.msi", "appsetup.msi"},
        {"\xd9\x86\xd8\xb5\xd8\xa8.exe", "ERR:unsupported installer kind"},  // left as ".exe", then "exe"
        // dots at both ends
        {"..setup.msi..", "setup.msi"},
        {".exe", "ERR:unsupported installer kind"},
        {"...", "ERR:bad installer name"},
        {"", "ERR:bad installer name"},
        // 128 bytes are allowed, 129 are not (counted after cleaning)
        {a124 + ".exe", a124 + ".exe"},
        {"a" + a124 + ".exe", "ERR:bad installer name"},
        {"  " + a124 + ".exe  ", a124 + ".exe"},
        // kinds, in any case
        {"tool.AppImage", "tool.AppImage"},
        {"pkg.deb", "pkg.deb"},
        {"Setup.MSI", "Setup.MSI"},
        {"archive.zip", "ERR:unsupported installer kind"},
        {"readme.txt", "ERR:unsupported installer kind"},
        {"setup.exe.zip", "ERR:unsupported installer kind"},
        {"setupexe", "ERR:unsupported installer kind"},
    };
    for (const auto& c : cases) EXPECT_EQ(kept(c.in), c.out) << c.in;
}

}  // namespace
