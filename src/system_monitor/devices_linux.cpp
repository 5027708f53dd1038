// Network interfaces from /sys/class/net and disks from the mount table and /sys/dev/block.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "system_monitor/linux_files.hpp"
#include "system_monitor/system_info.hpp"
#include "system_monitor/text.hpp"

namespace tavro::system_monitor {

namespace {

std::optional<std::string> real_path(const std::string& path) {
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

bool read_counters(const std::string& name, std::uint64_t& rx, std::uint64_t& tx) {
    const std::string base = "/sys/class/net/" + name + "/statistics/";
    auto r = read_number_file(base + "rx_bytes");
    auto t = read_number_file(base + "tx_bytes");
    if (!r || !t || *r < 0 || *t < 0) return false;
    rx = static_cast<std::uint64_t>(*r);
    tx = static_cast<std::uint64_t>(*t);
    return true;
}

// The mount table's escapes: "\040" for a blank and the like.
std::string unescape_mount(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto octal = [&](std::size_t k) { return s[k] >= '0' && s[k] <= '7'; };
        if (s[i] == '\\' && i + 3 < s.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The sysfs folder of the block device behind a mount: its device numbers, or for a file system
// that numbers its mounts itself ("0:N": btrfs, and the like over a device) the device its source
// names. Mounts without a device behind them (tmpfs, proc, overlay, network shares) have none.
std::optional<std::string> block_device(const std::string& root, const std::string& numbers, const std::string& source) {
    if (numbers.rfind("0:", 0) != 0) return real_path(root + "/sys/dev/block/" + numbers);
    if (source.empty() || source.front() != '/') return std::nullopt;
    struct stat st{};
    if (stat((root + source).c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        return real_path(root + "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                         std::to_string(minor(st.st_rdev)));
    // A node that cannot be examined: the kernel's name of the device it is (or links to).
    std::string name = real_path(root + source).value_or(source);
    name = name.substr(name.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return real_path(root + "/sys/class/block/" + name);
}

DiskKind kind_of(const std::string& disk_dir) {
    auto rotational = read_number_file(disk_dir + "/queue/rotational");
    if (rotational && *rotational == 1) return {DiskKind::Type::Hdd, 0};
    if (rotational && *rotational == 0) return {DiskKind::Type::Ssd, 0};
    return {DiskKind::Type::Unknown, -1};
}

}  // namespace

std::vector<Network> list_networks() {
    std::vector<Network> out;
    DIR* dir = opendir("/sys/class/net");
    if (!dir) return out;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        Network n;
        n.name = lossy_utf8(name);
        if (!read_counters(name, n.rx, n.tx)) continue;
        n.prev_rx = n.rx;
        n.prev_tx = n.tx;
        auto device = real_path("/sys/class/net/" + name);
        n.under_virtual = device && device->rfind("/sys/devices/virtual/", 0) == 0;
        out.push_back(std::move(n));
    }
    closedir(dir);
    std::sort(out.begin(), out.end(), [](const Network& a, const Network& b) { return a.name < b.name; });
    return out;
}

bool refresh_network(Network& network) {
    std::uint64_t rx = 0, tx = 0;
    if (!read_counters(network.name, rx, tx)) return false;
    network.prev_rx = network.rx;
    network.prev_tx = network.tx;
    network.rx = rx;
    network.tx = tx;
    return true;
}

std::vector<Disk> list_disks(const std::string& root) {
    std::vector<Disk> out;
    auto text = read_text_file(root + "/proc/self/mountinfo");
    if (!text) return out;
    std::set<std::string> devices;
    for (std::string_view line : split_lines(*text)) {
        // id parent maj:min root mount options [optional fields] - fstype source superoptions
        auto fields = split_ws(line);
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 3) continue;
        const std::string source = unescape_mount(dash[2]);
        auto device = block_device(root, std::string(fields[2]), source);
        if (!device || !devices.insert(*device).second) continue;  // no block device, or listed
        // A partition's kind and removable flag are its disk's.
        const std::string disk_dir =
            read_text_file(*device + "/partition") ? device->substr(0, device->rfind('/')) : *device;
        Disk d;
        d.name = lossy_utf8(source);
        d.mount = lossy_utf8(unescape_mount(fields[4]));
        d.fs = lossy_utf8(unescape_mount(dash[1]));
        d.kind = kind_of(disk_dir);
        d.removable = read_number_file(disk_dir + "/removable").value_or(0) == 1;
        d.path = root + unescape_mount(fields[4]);
        struct statvfs vfs{};
        if (statvfs(d.path.c_str(), &vfs) == 0) {
            d.total = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
            d.free = static_cast<std::uint64_t>(vfs.f_bfree) * vfs.f_frsize;
        }
        out.push_back(std::move(d));
    }
    return out;
}

bool refresh_disk_free(Disk& disk) {
    struct statvfs vfs{};
    if (statvfs(disk.path.c_str(), &vfs) != 0) return false;
    disk.free = static_cast<std::uint64_t>(vfs.f_bfree) * vfs.f_frsize;
    return true;
}

}  // namespace tavro::system_monitor
