// The GPU sampler's parsers on fixture outputs: nvidia-smi's two queries and the counter reply.
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.hpp"
#include "system_monitor/gpu.hpp"

namespace sm = tavro::system_monitor;
using weft::Json;

namespace {

TEST(ParseF64Trimmed, AcceptsWholeDecimalTextsOnly) {
    // Blanks, tabs and line ends around the number are dropped, and a digit on one side of the
    // point is enough. A value too large for a double, such as 1e400, becomes infinity and is not
    // refused.
    const std::pair<const char*, double> numbers[] = {
        {"35", 35},   {" 1024 ", 1024}, {"+2.5", 2.5}, {"-0.5", -0.5}, {".5", 0.5},
        {"5.", 5},    {"1e3", 1000},    {"2E-2", 0.02}, {"\t7\r\n", 7}, {"1e400", INFINITY}};
    for (auto [text, value] : numbers) EXPECT_EQ(sm::parse_f64_trimmed(text), value) << text;
    // The words for infinity and not-a-number are accepted in any of these letter cases and with a
    // sign.
    for (const char* text : {"inf", "-Infinity", "+INF"}) EXPECT_TRUE(std::isinf(*sm::parse_f64_trimmed(text))) << text;
    EXPECT_TRUE(std::isnan(*sm::parse_f64_trimmed("NaN")));
    // One unreadable character refuses the whole text. C's strtod would take 0x10 as 16, read
    // `nan(1)`, and stop after the 12 of "12 %", so it cannot replace this parser without extra
    // checks.
    for (const char* text : {"", " ", "[N/A]", "N/A", "[Not Supported]", "1,5", "0x10", "1e", ".", "e5", "12 %",
                             "nan(1)", "infinit", "--1", "1.2.3"})
        EXPECT_EQ(sm::parse_f64_trimmed(text), std::nullopt) << text;
}

TEST(NvidiaPass, BuildsOneEntryPerLineOfEightOrMoreFields) {
    Json gpus = Json::array();
    // The lines carry ten, eight and nine fields, with both kinds of line end. The empty line and
    // the failure sentence have fewer than eight fields, so they add no entry.
    sm::nvidia_pass("0, NVIDIA GeForce RTX 3070, 35, 1024, 8192, 60, 551.23, 00000000:01:00.0, 2, 5\r\n"
                    "1, Tesla T4, [N/A], [N/A], 15360, [N/A], 535.1, 00000000:02:00.0\r\n"
                    "2, Nine Fields, 10, 0, 0, 40, 1, bus, 3\n"
                    "\n"
                    "NVIDIA-SMI has failed because it couldn't communicate with the NVIDIA driver.\n",
                    gpus);
    ASSERT_EQ(gpus.size(), 3u);
    // Memory arrives in MiB and is stored in bytes: 8192 * 1048576 = 8589934592 and 1024 * 1048576
    // = 1073741824. The ninth field (2) is the encoder's use and the tenth (5) the decoder's.
    EXPECT_EQ(gpus[0], (Json{{"ded_total", 8589934592.0}, {"ded_used", 1073741824.0}, {"driver", "551.23"},
                             {"engines", {{"3D", 35}, {"VideoDecode", 5}, {"VideoEncode", 2}}}, {"id", "nv0"},
                             {"location", "00000000:01:00.0"}, {"name", "NVIDIA GeForce RTX 3070"}, {"temp", 60},
                             {"util", 35}, {"vendor", "nvidia"}}));
    // Placeholders: 0 for use and memory, null for the temperature; 8 fields have no codec figures.
    EXPECT_EQ(gpus[1]["util"], 0);
    EXPECT_EQ(gpus[1]["ded_used"], 0);
    EXPECT_EQ(gpus[1]["ded_total"], 15360.0 * 1048576);
    EXPECT_TRUE(gpus[1]["temp"].is_null());
    EXPECT_EQ(gpus[1]["engines"], (Json{{"3D", 0}, {"VideoDecode", 0}, {"VideoEncode", 0}}));
    // With nine fields the encoder's figure is there and the decoder's is not, so 3 is kept for
    // the one and 0 stands for the other.
    EXPECT_EQ(gpus[2]["engines"], (Json{{"3D", 10}, {"VideoDecode", 0}, {"VideoEncode", 3}}));
}

TEST(NvidiaProcessPass, KeepsEachProcessLargestSm) {
    Json procs = Json::object();
    // Pid 1234 runs on two GPUs with 7 and 40, and the larger is kept, not the sum 47. A dash for
    // the pid or for sm gives no entry, so 5678 is absent and not 0. `+99` reads as 99, 4294967296
    // is one past the 32-bit range and is dropped, and the last line is too short to hold an sm
    // figure.
    sm::nvidia_process_pass("# gpu        pid  type    sm   mem   enc   dec   command\n"
                            "# Idx          #   C/G     %     %     %     %   name\n"
                            "    0       1234     G     7     1     -     -   app.exe\n"
                            "    1       1234     C    40     3     -     -   app.exe\n"
                            "    0          -     -     -     -     -     -   -\n"
                            "    0       5678     G     -     -     -     -   idle.exe\n"
                            "    0       +99     G     12\n"
                            "    0       4294967296 G  50\n"
                            "    0 77\n",
                            procs);
    EXPECT_EQ(procs, (Json{{"1234", 40}, {"99", 12}}));
}

TEST(CounterPass, EnginesProcessesAndMemoryByAdapter) {
    // Rows are added up by adapter and engine type. On ABCD, 3D is 30 + 25 = 55 and Copy is 70 +
    // 60 = 130, capped at 100; a name without an engine type counts as Other. The row for pid 4
    // has no luid and the last row's name is not text, so both are left out altogether.
    const std::string reply = R"({"e":[
        {"Name":"pid_1234_luid_0x00000000_0x0000ABCD_phys_0_eng_0_engtype_3D","UtilizationPercentage":30},
        {"Name":"pid_1234_luid_0x00000000_0x0000ABCD_phys_0_eng_1_engtype_3D","UtilizationPercentage":25},
        {"Name":"pid_1_luid_0x00000000_0x0000ABCD_phys_0_eng_2_engtype_Copy","UtilizationPercentage":70},
        {"Name":"pid_2_luid_0x00000000_0x0000ABCD_phys_0_eng_2_engtype_Copy","UtilizationPercentage":60},
        {"Name":"pid_3_luid_0x00000000_0x0000ABCD_phys_0_eng_3","UtilizationPercentage":5},
        {"Name":"pid_4_engtype_3D","UtilizationPercentage":99},
        {"Name":"pid_9_luid_0x00000000_0x0000EEEE_phys_0_engtype_VideoDecode","UtilizationPercentage":40},
        {"Name":"pid_9_luid_0x00000000_0x0000EEEE_phys_0_engtype_Compute","UtilizationPercentage":20},
        {"Name":"pid_9_luid_0x00000000_0x0000EEEE_phys_0_engtype_Compute","UtilizationPercentage":30},
        {"Name":7,"UtilizationPercentage":50}],
      "m":[{"Name":"luid_0x00000000_0x0000ABCD_phys_0","DedicatedUsage":" 1048576 ","SharedUsage":true},
           {"Name":"luid_0x00000000_0x0000ABCD_phys_0","DedicatedUsage":1024,"SharedUsage":2048}],
      "v":[{"Name":"Microsoft Basic Render Driver","AdapterRAM":0},
           {"Name":"Intel(R) UHD Graphics","DriverVersion":"31.0.101","DriverDate":"2023-05-01","AdapterRAM":1073741824,
            "PNPDeviceID":"PCI\\VEN_8086"}]})";
    Json gpus = Json::array();
    Json procs = {{"1234", 99}, {"7", 3}};  // the NVIDIA process pass's values are overwritten
    // The last argument is the machine's total memory in bytes; half of it, 8000000000, is given
    // as the shared total of each adapter.
    sm::counter_pass(reply, gpus, procs, 16000000000);

    // A process gets the largest of its engine sums, not their total: pid 9 has VideoDecode 40 and
    // Compute 20 + 30 = 50, so 50 and not 90. Pid 7 is not in the reply and keeps its earlier 3.
    EXPECT_EQ(procs, (Json{{"1", 70}, {"1234", 55}, {"2", 60}, {"3", 5}, {"7", 3}, {"9", 50}}));
    ASSERT_EQ(gpus.size(), 2u);
    // The two memory rows add up: the text " 1048576 " is trimmed and read, giving 1048576 + 1024
    // = 1049600, while the boolean counts as 0 and leaves 2048 shared. The adapter's use is its
    // busiest engine, 100. The Basic Render Driver row is passed over, so the Intel controller
    // describes this first adapter.
    EXPECT_EQ(gpus[0], (Json{{"ded_total", 1073741824}, {"ded_used", 1049600}, {"driver", "31.0.101"},
                             {"driver_date", "2023-05-01"},
                             {"engines", {{"3D", 55}, {"Copy", 100}, {"Other", 5}}}, {"id", "0x00000000_0x0000ABCD"},
                             {"location", "PCI\\VEN_8086"}, {"name", "Intel(R) UHD Graphics"},
                             {"shared_total", 8000000000u}, {"shared_used", 2048}, {"temp", nullptr}, {"util", 100},
                             {"vendor", "windows"}}));
    // No controller left for the second adapter.
    EXPECT_EQ(gpus[1], (Json{{"ded_total", 0}, {"ded_used", 0}, {"driver", nullptr}, {"driver_date", nullptr},
                             {"engines", {{"Compute", 50}, {"VideoDecode", 40}}}, {"id", "0x00000000_0x0000EEEE"},
                             {"location", nullptr}, {"name", "GPU"}, {"shared_total", 8000000000u},
                             {"shared_used", 0}, {"temp", nullptr}, {"util", 50}, {"vendor", "windows"}}));
}

TEST(CounterPass, AnAdapterNamedLikeAnNvidiaEntryUpdatesItInstead) {
    Json gpus = Json::array();
    // Two cards with the same name, so the test can tell which of them a controller of that name
    // is matched to.
    sm::nvidia_pass("0, RTX A, 35, 1024, 8192, 60, 551, bus0, 2, 5\n1, RTX A, 1, 1, 1, 1, 551, bus1, 0, 0\n", gpus);
    // The pass changes the array in place, so the comparison needs a copy taken beforehand.
    const Json before = gpus;
    Json procs = Json::object();
    // `e` and `v` hold one bare object instead of a list, and each is read as a list of one.
    sm::counter_pass(R"({"e":{"Name":"pid_8_luid_0x1_0x2_phys_0_engtype_3D","UtilizationPercentage":12},
                         "m":[{"Name":"luid_0x1_0x2_phys_0","DedicatedUsage":5,"SharedUsage":"64"}],
                         "v":{"Name":"RTX A"}})",
                     gpus, procs, 0);
    ASSERT_EQ(gpus.size(), 2u);
    // Only the engines and the shared memory are taken over from the counters. Use stays at 35 and
    // dedicated memory at 1024 MiB, although the reply says 12 and 5.
    Json expected = before[0];
    expected["engines"] = {{"3D", 12}};
    expected["shared_used"] = 64;
    expected["shared_total"] = 0;  // total memory 0
    EXPECT_EQ(gpus[0], expected);
    EXPECT_EQ(gpus[1], before[1]);  // the second of that name keeps its own figures
    EXPECT_EQ(procs, (Json{{"8", 12}}));
}

TEST(CounterPass, UnreadableRepliesChangeNothing) {
    // The replies cover no text, an error message, empty or null lists, text after the JSON and a
    // JSON value that is not an object.
    for (const char* reply : {"", "Get-CimInstance : error", R"({"e":[]})", R"({"e":[{"Name":"x"}]} trailing)", "[1,2]",
                              R"({"e":null,"m":null,"v":null})"}) {
        // Both containers start filled, so a pass that cleared them before parsing would be
        // noticed, not just one that added to them.
        Json gpus = Json::array({{{"name", "kept"}}});
        Json procs = {{"5", 1}};
        sm::counter_pass(reply, gpus, procs, 100);
        EXPECT_EQ(gpus, Json::array({{{"name", "kept"}}})) << reply;
        EXPECT_EQ(procs, (Json{{"5", 1}})) << reply;
    }
}

TEST(CounterPass, TheWindowsFormRunsTheFixedScript) {
    tavro::test::StandInPath path;
    tavro::test::add_printing(path, "powershell",
                              R"({"e":[{"Name":"pid_321_luid_0x1_0x2_phys_0_engtype_3D","UtilizationPercentage":12}],)"
                              R"("m":[],"v":[{"Name":"RTX A"}]})");
    Json gpus = Json::array();
    Json procs = Json::object();
    sm::counters_by_powershell(gpus, procs, 0);
    EXPECT_EQ(procs, (Json{{"321", 12}}));
    ASSERT_EQ(gpus.size(), 1u);
    EXPECT_EQ(gpus[0]["name"], "RTX A");
    const auto calls = path.calls();
    ASSERT_EQ(calls.size(), 1u);
    // A recorded call starts with the program's name, so five entries are the name and four
    // arguments.
    ASSERT_EQ(calls[0].size(), 5u);
    EXPECT_EQ(std::vector<std::string>(calls[0].begin(), calls[0].begin() + 4),
              (std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive", "-Command"}));
    // The length and the opening words pin the script without repeating it here. An edit to the
    // script that changes its length has to change this count too.
    EXPECT_EQ(calls[0][4].size(), 595u);  // the fixed counter script
    EXPECT_EQ(calls[0][4].rfind("$ErrorActionPreference='SilentlyContinue';", 0), 0u);
}

TEST(DrmPass, CardsWithABusyFigureFromAFixtureSysfs) {
    tavro::test::TempDir root;
    // The fixture copies the layout of sysfs: the real device folder lies under sys/devices, and
    // the card's `device` entry is a link to it. The last part of that folder's path becomes the
    // adapter's location.
    const std::string card0 = "sys/devices/pci0000:00/0000:03:00.0";
    root.write(card0 + "/gpu_busy_percent", "37\n");
    root.write(card0 + "/mem_info_vram_used", "1073741824\n");
    root.write(card0 + "/mem_info_vram_total", "8589934592\n");
    root.write(card0 + "/mem_info_gtt_used", "4096\n");
    // The blank and the line end after the name are trimmed before it is reported.
    root.write(card0 + "/product_name", "Radeon Test Board \n");
    // The link's target does not exist in the fixture, so the driver's name has to come from the
    // link's own text, `amdgpu`, and not from opening what it points to.
    root.link(card0 + "/driver", "../../../bus/pci/drivers/amdgpu");
    root.link("sys/class/drm/card0/device", "../../../devices/pci0000:00/0000:03:00.0");
    root.write("sys/class/drm/card0-DP-1/status", "connected\n");               // a connector
    root.write("sys/class/drm/card1/device/vendor", "0x10de\n");                 // no busy figure
    // A figure above 100 is capped, so this card reports 100. Its `device` is a plain folder and
    // not a link, which leaves the location null.
    root.write("sys/class/drm/card10/device/gpu_busy_percent", "250\n");         // nothing else
    root.write("sys/class/drm/renderD128/device/gpu_busy_percent", "1\n");       // not a card

    Json gpus = Json::array();
    // An NVIDIA entry is put in first to show that the DRM cards are appended after it and leave
    // it in place.
    sm::nvidia_pass("0, NVIDIA RTX, 35, 1024, 8192, 60, 551, bus0, 2, 5\n", gpus);
    Json procs = {{"5", 1}};
    sm::add_adapters(sm::drm_adapters(root.str()), gpus, 16000000000);
    EXPECT_EQ(procs, (Json{{"5", 1}}));
    ASSERT_EQ(gpus.size(), 3u) << gpus;
    EXPECT_EQ(gpus[0]["vendor"], "nvidia");
    // Unlike nvidia-smi's figures, the sysfs ones are already bytes and are not scaled. The gtt
    // figure is reported as shared use, and the single busy figure appears as the 3D engine.
    EXPECT_EQ(gpus[1], (Json{{"ded_total", 8589934592.0}, {"ded_used", 1073741824.0}, {"driver", "amdgpu"},
                             {"driver_date", nullptr}, {"engines", {{"3D", 37}}}, {"id", "card0"},
                             {"location", "0000:03:00.0"}, {"name", "Radeon Test Board"},
                             {"shared_total", 8000000000u}, {"shared_used", 4096}, {"temp", nullptr}, {"util", 37},
                             {"vendor", "windows"}}));
    EXPECT_EQ(gpus[2], (Json{{"ded_total", 0}, {"ded_used", 0}, {"driver", nullptr}, {"driver_date", nullptr},
                             {"engines", {{"3D", 100}}}, {"id", "card10"}, {"location", nullptr}, {"name", "GPU"},
                             {"shared_total", 8000000000u}, {"shared_used", 0}, {"temp", nullptr}, {"util", 100},
                             {"vendor", "windows"}}));

    // A root without the drm folder means no cards; it must not throw.
    EXPECT_TRUE(sm::drm_adapters(root.str() + "/missing").empty());
}

TEST(JsonListField, ListsWhateverTheKeyHolds) {
    const Json value = {{"a", Json::array({1, 2})}, {"o", {{"k", 1}}}, {"n", nullptr}, {"s", "x"}};
    // An array gives its items, while an object or a plain value is listed as a single item. Null
    // and a missing key both give an empty list, so callers can loop without checking first.
    EXPECT_EQ(sm::json_list_field(value, "a"), (std::vector<Json>{1, 2}));
    EXPECT_EQ(sm::json_list_field(value, "o"), (std::vector<Json>{{{"k", 1}}}));
    EXPECT_EQ(sm::json_list_field(value, "s"), (std::vector<Json>{"x"}));
    EXPECT_TRUE(sm::json_list_field(value, "n").empty());
    EXPECT_TRUE(sm::json_list_field(value, "missing").empty());
    // A null pointer stands for no value and gives nullopt; otherwise the result is a copy of the
    // value pointed to.
    EXPECT_EQ(sm::json_value_cloned(nullptr), std::nullopt);
    EXPECT_EQ(sm::json_value_cloned(&value), value);
}

}  // namespace
