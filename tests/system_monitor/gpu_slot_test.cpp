// The GPU slot and its one sampler. The slot lives once per process, so the whole story runs
// in one test: first calls, the first published cycle, a broken slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "helpers.hpp"
#include "support/request.hpp"
#include "system_monitor/gpu.hpp"

namespace sm = tavro::system_monitor;
using weft::Json;

namespace {

TEST(GpuSlot, OneSamplerPublishesCyclesUntilTheSlotBreaks) {
    auto app = tavro::test::panel_app("system-monitor");
    auto state = tavro::test::real_state();
    app.manage(state);
    tavro::test::poison(*state);  // a broken state lock: total memory 0, the command still answers

    tavro::test::StandInPath path;
    const auto gate = path.dir() / "go";
    // nvidia-smi waits until the test lets the first cycle go on.
    const std::string wait = "while [ ! -e '" + gate.string() + "' ]; do /bin/sleep 0.05; done";
    const auto fixture = [&](const std::string& name, const std::string& text) {
        std::ofstream(path.dir() / name) << text;
        return "/bin/cat '" + (path.dir() / name).string() + "'";
    };
    path.add("nvidia-smi", wait + "\ncase \"$1\" in pmon) " +
                               fixture("pmon.out", "# gpu pid type sm\n    0  321  C  44\n") + ";; *) " +
                               fixture("query.out", "0, RTX A, 35, 1024, 8192, 60, 551, bus0, 2, 5\n") + ";; esac");
    path.add("powershell", fixture("cim.out", R"({"e":[{"Name":"pid_321_luid_0x1_0x2_phys_0_engtype_3D",)"
                                              R"("UtilizationPercentage":12}],"m":[],"v":[{"Name":"RTX A"}]})"));

    // Two first calls at once: one sampler, both answer the slot's first value.
    auto first = std::async(std::launch::async, [&] { return tavro::test::call("sysmon_gpus", Json::object(), app); });
    auto second = std::async(std::launch::async, [&] { return tavro::test::call("sysmon_gpus", Json::object(), app); });
    EXPECT_EQ(first.get().answer, "ok:{\"gpus\":[],\"procs\":{}}");
    EXPECT_EQ(second.get().answer, "ok:{\"gpus\":[],\"procs\":{}}");
    EXPECT_EQ(sm::gpu_samplers_started(), 1u);
    EXPECT_TRUE(sm::gpu_snapshot_filled());

    std::ofstream(gate.string()) << "";
    Json sample;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        sample = Json::parse(tavro::test::call("sysmon_gpus", Json::object(), app).answer.substr(3));
        if (sample.contains("t")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(sample.contains("t")) << sample;
    EXPECT_NEAR(sample["t"].get<double>(), static_cast<double>(time(nullptr)), 30);
    EXPECT_EQ(sample["procs"], (Json{{"321", 12}}));  // the counters overwrite nvidia-smi's 44
    ASSERT_EQ(sample["gpus"].size(), 1u);
    EXPECT_EQ(sample["gpus"][0]["id"], "nv0");
    EXPECT_EQ(sample["gpus"][0]["engines"], (Json{{"3D", 12}}));
    EXPECT_EQ(sample["gpus"][0]["shared_total"], 0);

    const auto calls = path.wait_calls(3);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"nvidia-smi",
                                                  "--query-gpu=index,name,utilization.gpu,memory.used,memory.total,"
                                                  "temperature.gpu,driver_version,pci.bus_id,utilization.encoder,"
                                                  "utilization.decoder",
                                                  "--format=csv,noheader,nounits"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"nvidia-smi", "pmon", "-c", "1", "-s", "u"}));
    ASSERT_EQ(calls[2].size(), 5u);
    EXPECT_EQ(calls[2][3], "-Command");
    EXPECT_EQ(calls[2][4].size(), 595u);  // the fixed counter script
    EXPECT_EQ(calls[2][4].rfind("$ErrorActionPreference='SilentlyContinue';", 0), 0u);
    EXPECT_EQ(sm::gpu_samplers_started(), 1u);

    // A broken slot answers the list alone from then on.
    {
        auto held = sm::lock_gpu_snapshot();
        ASSERT_TRUE(held);
        (*held).poison();
    }
    EXPECT_EQ(tavro::test::call("sysmon_gpus", Json::object(), app).answer, "ok:{\"gpus\":[]}");
}

}  // namespace
