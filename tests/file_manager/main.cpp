// HOME and the XDG data folder lie beside the test trees, so GIO trashes into the home Trash on
// the same disk (it compares devices with HOME, and refuses tmpfs). GLib reads both once, so they
// are set before anything else runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    std::string home = std::string(TAVRO_FM_SCRATCH) + "/home-" + std::to_string(getpid());
    std::filesystem::create_directories(home + "/.local/share");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    unsetenv("USERPROFILE");
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
