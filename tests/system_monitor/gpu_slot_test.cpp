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
    path.add("powershell");  // the Windows counter pass's program: not run here

    // Two first calls at once: one sampler, both answer the slot's first value.
    const auto answer = [&] { return tavro::test::call("sysmon_gpus", Json::object(), app).box->wait(); };
    auto first = std::async(std::launch::async, answer);
    auto second = std::async(std::launch::async, answer);
    EXPECT_EQ(first.get(), "ok:{\"gpus\":[],\"procs\":{}}");
    EXPECT_EQ(second.get(), "ok:{\"gpus\":[],\"procs\":{}}");
    EXPECT_EQ(sm::gpu_samplers_started(), 1u);
    EXPECT_TRUE(sm::gpu_snapshot_filled());

    std::ofstream(gate.string()) << "";
    Json sample;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        sample = Json::parse(answer().substr(3));
        if (sample.contains("t")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(sample.contains("t")) << sample;
    EXPECT_NEAR(sample["t"].get<double>(), static_cast<double>(time(nullptr)), 30);
    EXPECT_EQ(sample["procs"], (Json{{"321", 44}}));
    ASSERT_GE(sample["gpus"].size(), 1u);
    EXPECT_EQ(sample["gpus"][0]["id"], "nv0");
    EXPECT_EQ(sample["gpus"][0]["engines"], (Json{{"3D", 35}, {"VideoDecode", 5}, {"VideoEncode", 2}}));
    for (std::size_t i = 1; i < sample["gpus"].size(); ++i)  // this machine's DRM cards, if any
        EXPECT_EQ(sample["gpus"][i]["vendor"], "windows") << sample["gpus"][i];

    const auto calls = path.wait_calls(2);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"nvidia-smi",
                                                  "--query-gpu=index,name,utilization.gpu,memory.used,memory.total,"
                                                  "temperature.gpu,driver_version,pci.bus_id,utilization.encoder,"
                                                  "utilization.decoder",
                                                  "--format=csv,noheader,nounits"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"nvidia-smi", "pmon", "-c", "1", "-s", "u"}));
    for (const auto& call : calls) EXPECT_NE(call[0], "powershell");  // the counters come from sysfs
    EXPECT_EQ(sm::gpu_samplers_started(), 1u);

    // A broken slot answers the list alone from then on.
    {
        auto held = sm::lock_gpu_snapshot();
        ASSERT_TRUE(held);
        (*held).poison();
    }
    EXPECT_EQ(answer(), "ok:{\"gpus\":[]}");
}

}  // namespace
