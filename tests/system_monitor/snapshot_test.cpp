// The snapshot against this machine's /proc, and the rate rule.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <sstream>
#include <string>

#include "helpers.hpp"
#include "system_monitor/processes.hpp"
#include "system_monitor/snapshot.hpp"

namespace sm = tavro::system_monitor;
using weft::Json;

namespace {

std::uint64_t meminfo_bytes(const std::string& key) {
    std::ifstream in("/proc/meminfo");
    std::string name;
    std::uint64_t kb = 0;
    std::string unit;
    while (in >> name >> kb) {
        std::getline(in, unit);
        if (name == key + ":") return kb * 1024;
    }
    return 0;
}

std::size_t stat_cpu_lines() {
    std::ifstream in("/proc/stat");
    std::string line;
    std::size_t n = 0;
    while (std::getline(in, line))
        if (line.rfind("cpu", 0) == 0 && line.size() > 3 && line[3] != ' ') ++n;
    return n;
}

TEST(Snapshot, MatchesThisMachine) {
    auto state = tavro::test::real_state();
    auto snap = sm::sample_system(*state);
    ASSERT_TRUE(snap) << snap.error();
    const Json& s = *snap;

    EXPECT_EQ(s["memory"]["total"], meminfo_bytes("MemTotal"));
    EXPECT_EQ(s["memory"]["swap_total"], meminfo_bytes("SwapTotal"));
    EXPECT_EQ(s["memory"]["used"].get<std::uint64_t>() + s["memory"]["available"].get<std::uint64_t>(),
              s["memory"]["total"].get<std::uint64_t>());
    EXPECT_EQ(s["cpu"]["logical"], stat_cpu_lines());
    ASSERT_EQ(s["cpu"]["cores"].size(), stat_cpu_lines());
    for (const Json& core : s["cpu"]["cores"]) {
        EXPECT_TRUE(core["mhz"].is_number_unsigned());
        EXPECT_TRUE(core.contains("usage"));
    }
    EXPECT_TRUE(s["cpu"]["usage"].is_number()) << s["cpu"];
    if (!s["cpu"]["physical"].is_null()) {
        EXPECT_LE(s["cpu"]["physical"].get<std::size_t>(), stat_cpu_lines());
    }
    EXPECT_EQ(s["load"].size(), 3u);

    utsname uts{};
    uname(&uts);
    EXPECT_EQ(s["os"]["name"], "Linux");
    EXPECT_EQ(s["os"]["kernel"], uts.release);
    EXPECT_EQ(s["os"]["host"], uts.nodename);
    EXPECT_NE(s["os"]["version"].get<std::string>().find(std::string(" (") + uts.release + ")"), std::string::npos);
    EXPECT_GT(s["os"]["uptime"].get<std::uint64_t>(), 0u);
    EXPECT_GT(s["os"]["boot"].get<std::uint64_t>(), 1000000000u);

    for (const Json& d : s["disks"]) {
        const std::string kind = d["kind"];
        EXPECT_TRUE(kind == "HDD" || kind == "SSD" || kind == "Unknown(-1)") << d;
        EXPECT_LE(d["free"].get<std::uint64_t>(), d["total"].get<std::uint64_t>()) << d;
        EXPECT_TRUE(d["removable"].is_boolean());
    }
    bool lo = false;
    for (const Json& n : s["networks"])
        if (n["name"] == "lo") lo = n["virtual"].get<bool>();
    if (!s["networks"].empty()) {
        EXPECT_TRUE(lo) << s["networks"];  // a device under /sys/devices/virtual
    }
    for (const Json& t : s["temps"]) EXPECT_TRUE(t["label"].is_string() && t.contains("c") && t.contains("critical"));

    // The answer's keys in byte order, as every result object.
    std::vector<std::string> keys;
    for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"cpu", "disks", "load", "memory", "networks", "os", "processes", "temps"}));
}

TEST(Snapshot, ProcessCountMovesOnlyWithAProcessRefresh) {
    auto state = tavro::test::real_state();
    const auto at_setup = (*state->lock())->system.processes.size();
    EXPECT_EQ((*sm::sample_system(*state))["processes"], at_setup);
    EXPECT_EQ((*sm::sample_system(*state))["processes"], at_setup);

    auto listed = sm::sysmon_processes(*state);
    ASSERT_TRUE(listed);
    EXPECT_EQ((*sm::sample_system(*state))["processes"], (*listed)["processes"].size());
}

TEST(Snapshot, RatesCountPerSecondAndNeverRunBackwards) {
    sm::Network n{"eth0", 3000, 500, 2000, 100, false};
    const Json half = sm::sample_networks(n, 0.5);
    EXPECT_EQ(half["rx_per_s"], 2000u);  // twice the bytes counted in half a second
    EXPECT_EQ(half["tx_per_s"], 800u);
    EXPECT_EQ(half["rx_total"], 3000u);
    EXPECT_EQ(half["tx_total"], 500u);

    EXPECT_DOUBLE_EQ(sm::elapsed_seconds(std::chrono::microseconds(200)), 0.001);
    EXPECT_DOUBLE_EQ(sm::elapsed_seconds(std::chrono::steady_clock::duration::zero()), 0.001);
    EXPECT_DOUBLE_EQ(sm::elapsed_seconds(std::chrono::milliseconds(500)), 0.5);
    EXPECT_EQ(sm::rate_per_second(1005, 1000, sm::elapsed_seconds(std::chrono::microseconds(10))), 5000u);

    sm::Network reset{"eth1", 10, 10, 5000, 5000, false};  // adapter reset: counters went down
    EXPECT_EQ(sm::sample_networks(reset, 1.0)["rx_per_s"], 0u);
    EXPECT_EQ(sm::rate_per_second(~0ull, 0, 0.001), ~0ull);  // beyond 64 bits saturates
}

TEST(Snapshot, VirtualInterfacesAndDiskKinds) {
    const auto is_virtual = [](const std::string& name, bool under_virtual = false) {
        return sm::sample_networks(sm::Network{name, 0, 0, 0, 0, under_virtual}, 1.0)["virtual"].get<bool>();
    };
    EXPECT_TRUE(is_virtual("vEthernet (WSL)"));
    EXPECT_FALSE(is_virtual("vethernet0"));  // letter case as written
    EXPECT_TRUE(is_virtual("Npcap Loopback Adapter"));
    EXPECT_TRUE(is_virtual("docker0", true));
    EXPECT_FALSE(is_virtual("eth0"));

    EXPECT_EQ(sm::disk_kind_debug({sm::DiskKind::Type::Hdd, 0}), "HDD");
    EXPECT_EQ(sm::disk_kind_debug({sm::DiskKind::Type::Ssd, 0}), "SSD");
    EXPECT_EQ(sm::disk_kind_debug({sm::DiskKind::Type::Unknown, -1}), "Unknown(-1)");
    EXPECT_EQ(sm::arch_word("x86_64"), "x86_64");
    EXPECT_EQ(sm::arch_word("aarch64"), "arm64");
    EXPECT_EQ(sm::arch_word("i686"), "x86");
    EXPECT_EQ(sm::arch_word("i386"), "x86");
    EXPECT_EQ(sm::arch_word("armv7l"), "arm");
    EXPECT_EQ(sm::arch_word("riscv64"), std::nullopt);
    EXPECT_TRUE(sm::finite_or_null(std::numeric_limits<float>::quiet_NaN()).is_null());
}

TEST(Disks, ABtrfsRootShowsTheDiskItsSourceNames) {
    tavro::test::TempDir root;
    root.write("proc/self/mountinfo",
               "21 1 0:44 / / rw,relatime shared:1 - btrfs /dev/loop0 rw,space_cache=v2,subvol=/\n"
               "22 21 0:45 /home /home rw - btrfs /dev/loop0 rw,subvol=/home\n"  // the same disk again
               "23 21 259:2 / /boot rw shared:2 - ext4 /dev/nvme0n1p2 rw\n"
               "24 21 0:30 / /tmp rw - tmpfs tmpfs rw\n"
               "25 21 0:50 / /merged rw - overlay overlay rw,lowerdir=/a\n"
               "26 21 0:51 / /mnt/by\\040id rw - btrfs /dev/disk/by-id/usb-stick rw\n"
               "27 21 0:52 / /gone rw - btrfs /dev/nothing rw\n");
    root.write("sys/devices/virtual/block/loop0/queue/rotational", "1\n");
    root.write("sys/devices/virtual/block/loop0/removable", "0\n");
    root.link("sys/class/block/loop0", "../../devices/virtual/block/loop0");
    root.write("sys/devices/pci/nvme0n1/queue/rotational", "0\n");
    root.write("sys/devices/pci/nvme0n1/removable", "0\n");
    root.write("sys/devices/pci/nvme0n1/nvme0n1p2/partition", "2\n");
    root.link("sys/dev/block/259:2", "../../devices/pci/nvme0n1/nvme0n1p2");
    root.write("sys/devices/usb/sdb/removable", "1\n");
    root.link("sys/class/block/sdb", "../../devices/usb/sdb");
    root.write("dev/sdb", "");  // a node the test cannot make: the kernel's name is what counts
    root.link("dev/disk/by-id/usb-stick", "../../sdb");
    for (const char* dir : {"home", "boot", "tmp", "merged", "mnt/by id"}) std::filesystem::create_directories(root.path() / dir);

    const auto disks = sm::list_disks(root.str());
    std::vector<std::tuple<std::string, std::string, std::string, std::string, bool>> seen;
    for (const auto& d : disks) {
        seen.emplace_back(d.name, d.mount, d.fs, sm::disk_kind_debug(d.kind), d.removable);
        EXPECT_GT(d.total, 0u) << d.mount;  // measured at the mount point under the root
    }
    EXPECT_EQ(seen, (decltype(seen){{"/dev/loop0", "/", "btrfs", "HDD", false},
                                    {"/dev/nvme0n1p2", "/boot", "ext4", "SSD", false},
                                    {"/dev/disk/by-id/usb-stick", "/mnt/by id", "btrfs", "Unknown(-1)", true}}));
}

TEST(Snapshot, APoisonedStateAnswersBusy) {
    auto state = tavro::test::real_state();
    tavro::test::poison(*state);
    EXPECT_EQ(sm::sample_system(*state).error(), "busy");
    EXPECT_EQ(sm::sysmon_processes(*state).error(), "busy");
    EXPECT_EQ(sm::sysmon_kill(*state, 999999, false).error(), "busy");
}

}  // namespace
