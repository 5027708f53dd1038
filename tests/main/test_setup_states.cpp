// What setup registers before it opens any window (a headless application cannot open one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <weft/app.hpp>

#include "dorvel/download_slot.hpp"
#include "main/setup.hpp"
#include "support/request.hpp"
#include "security_suite/security_state.hpp"
#include "system_monitor/system_monitor_state.hpp"
#include "terminal/terminal_state.hpp"

namespace {

TEST(SetupStates, EveryPanelGetsTheSlotsAndTheSuiteOnlyItsOwnGroupState) {
    setenv("TAVRO_SHARED_SIGNIN", "0", 1);
    auto app = weft::make_headless_app(weft::Context{});
    auto earlier = std::make_shared<tavro::CatalogSlot>();
    (*earlier->lock())->received = 7;
    app.manage(earlier);

    const std::string start = "https://panel.tavro.test/app/pixel-atelier?standalone=1&sv=1.0.0.2";
    testing::internal::CaptureStderr();
    auto status = tavro::app_setup(app, {"Pixel Atelier", start, tavro::test::test_panel("pixel-atelier")});
    const std::string log = testing::internal::GetCapturedStderr();

    // The main window cannot be built here: setup answers the framework's build error.
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "no windows in a headless application");
    EXPECT_NE(log.find("[tavro-signin] start: off"), std::string::npos) << log;

    auto update = app.try_state<tavro::UpdateSlot>();
    ASSERT_TRUE(update);
    {
        auto held = update->lock();
        ASSERT_TRUE(held);
        EXPECT_FALSE((*held)->path);
        EXPECT_EQ((*held)->total, 0u);
        EXPECT_EQ((*held)->received, 0u);
    }
    EXPECT_EQ(app.try_state<tavro::CatalogSlot>(), earlier);  // the registered one stays
    EXPECT_NE(static_cast<void*>(update.get()), static_cast<void*>(earlier.get()));

    auto suite = app.try_state<tavro::SecurityState>();
    ASSERT_TRUE(suite);
    {
        auto held = suite->lock();
        ASSERT_TRUE(held);
        EXPECT_TRUE((*held)->shield.empty());
        EXPECT_TRUE((*held)->rt_dirs.empty());
        EXPECT_TRUE((*held)->quarantine.empty());
        EXPECT_FALSE((*held)->rt_on);
    }

    EXPECT_FALSE(app.try_state<tavro::TerminalState>());
    EXPECT_FALSE(app.try_state<tavro::SystemMonitorState>());

    // The terminal's table only for its panel (the system monitor's filled state is tested with
    // its group).
    for (const char* panel : {"terminal", "file-manager"}) {
        auto other = weft::make_headless_app(weft::Context{});
        testing::internal::CaptureStderr();
        (void)tavro::app_setup(other, {"", start, tavro::test::test_panel(panel)});
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(static_cast<bool>(other.try_state<tavro::TerminalState>()), std::string(panel) == "terminal") << panel;
        EXPECT_FALSE(other.try_state<tavro::SystemMonitorState>()) << panel;
        EXPECT_TRUE(other.try_state<tavro::SecurityState>()) << panel;
    }
}

TEST(SetupStates, AnHttpStartAddressThatDoesNotParseStopsSetup) {
    setenv("TAVRO_SHARED_SIGNIN", "0", 1);
    auto app = weft::make_headless_app(weft::Context{});
    testing::internal::CaptureStderr();
    auto status = tavro::app_setup(app, {"Pixel Atelier", "https://[bad/app/pixel-atelier",
                                         tavro::test::test_panel("pixel-atelier")});
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "invalid start address");
    EXPECT_TRUE(app.try_state<tavro::UpdateSlot>());  // registered before any window
}

}  // namespace
