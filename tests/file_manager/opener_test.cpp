// The system opener gets one file:// address, whatever the path looks like.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/opener.hpp"
#include "support/stand_ins.hpp"

namespace {

struct Case {
    std::string path, uri;
};

TEST(Opener, HandsTheAbsoluteFileAddressToXdgOpen) {
    char* cwd = getcwd(nullptr, 0);
    // This folder goes into the expected addresses unescaped, so those cases hold only where its
    // path has no characters that need percent-encoding.
    std::string here = cwd;
    free(cwd);
    const Case cases[] = {
        {"/srv/a b/report.pdf", "file:///srv/a%20b/report.pdf"},
        {"-n", "file://" + here + "/-n"},
        {"https://x.test/a", "file://" + here + "/https://x.test/a"},
        {"/t/%41#?", "file:///t/%2541%23%3F"},
    };
    for (const auto& c : cases) {
        tavro::test::StandInPath path;
        path.add("xdg-open");
        ASSERT_TRUE(tavro::platform::open_with_system(c.path)) << c.path;
        auto calls = path.wait_calls(1);
        ASSERT_EQ(calls.size(), 1u) << c.path;
        EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", c.uri})) << c.path;
    }
}

TEST(Opener, DoesNotWaitAndReportsAMissingProgram) {
    tavro::test::StandInPath path;
    path.add("xdg-open", "sleep 30");
    EXPECT_TRUE(tavro::platform::open_with_system("/x"));  // returns while the opener runs on
    path.remove("xdg-open");
    auto missing = tavro::platform::open_with_system("/x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
    // The explicit length keeps the NUL and the "b" after it; built from the literal alone, the
    // string would end at "/a".
    auto nul = tavro::platform::open_with_system(std::string("/a\0b", 4));
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error(), "Invalid argument (os error 22)");
}

}  // namespace
