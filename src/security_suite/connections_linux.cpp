// Linux's netstat prints other columns than the ones the connection objects take, so the list
// comes from the kernel's tables instead: /proc/net/tcp and tcp6, owners through /proc/*/fd.
#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "security_suite/connections.hpp"

namespace tavro::security_suite {

namespace {

constexpr const char* kEstablished = "01";

bool hex_u32(std::string_view text, std::uint32_t& out) {
    if (text.empty() || text.size() > 8) return false;
    std::uint32_t v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    out = v;
    return true;
}

// "0100007F:1F90" -> "127.0.0.1:8080"; the address words are the kernel's in-memory bytes
// printed as host-order numbers.
bool format_endpoint(std::string_view field, std::string& out) {
    auto colon = field.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view addr = field.substr(0, colon);
    std::uint32_t port = 0;
    if (!hex_u32(field.substr(colon + 1), port) || port > 0xFFFF) return false;
    char text[INET6_ADDRSTRLEN];
    if (addr.size() == 8) {
        in_addr a{};
        if (!hex_u32(addr, a.s_addr)) return false;
        if (!::inet_ntop(AF_INET, &a, text, sizeof text)) return false;
        out = std::string(text) + ":" + std::to_string(port);
        return true;
    }
    if (addr.size() == 32) {
        in6_addr a{};
        for (int i = 0; i < 4; ++i) {
            std::uint32_t word = 0;
            if (!hex_u32(addr.substr(static_cast<std::size_t>(i) * 8, 8), word)) return false;
            std::memcpy(a.s6_addr + i * 4, &word, 4);
        }
        if (!::inet_ntop(AF_INET6, &a, text, sizeof text)) return false;
        out = "[" + std::string(text) + "]:" + std::to_string(port);
        return true;
    }
    return false;
}

struct Row {
    Connection conn;
    std::string inode;
};

void read_table(const char* file, std::vector<Row>& rows) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode)) continue;
        if (state != kEstablished) continue;
        Row row;
        if (!format_endpoint(local, row.conn.local) || !format_endpoint(remote, row.conn.remote)) continue;
        row.inode = inode;
        rows.push_back(std::move(row));
    }
}

bool all_digits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The first process holding each wanted socket inode ("socket:[N]" links under /proc/PID/fd).
// Processes of other users stay unreadable without rights; their sockets keep "".
void find_owners(std::map<std::string, std::string>& wanted) {
    std::size_t left = wanted.size();
    DIR* proc = ::opendir("/proc");
    if (!proc) return;
    while (left > 0) {
        dirent* p = ::readdir(proc);
        if (!p) break;
        if (!all_digits(p->d_name)) continue;
        std::string fd_dir = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = ::opendir(fd_dir.c_str());
        if (!fds) continue;
        while (dirent* f = ::readdir(fds)) {
            if (!all_digits(f->d_name)) continue;
            char target[64];
            ssize_t n = ::readlink((fd_dir + "/" + f->d_name).c_str(), target, sizeof target - 1);
            if (n <= 9 || std::strncmp(target, "socket:[", 8) != 0 || target[n - 1] != ']') continue;
            auto it = wanted.find(std::string(target + 8, static_cast<std::size_t>(n) - 9));
            if (it != wanted.end() && it->second.empty()) {
                it->second = p->d_name;
                --left;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
}

}  // namespace

std::vector<Connection> established_connections() {
    std::vector<Row> rows;
    read_table("/proc/net/tcp", rows);
    read_table("/proc/net/tcp6", rows);
    std::map<std::string, std::string> owners;
    for (const auto& r : rows)
        if (r.inode != "0") owners.emplace(r.inode, "");
    find_owners(owners);
    std::vector<Connection> out;
    out.reserve(rows.size());
    for (auto& r : rows) {
        auto it = owners.find(r.inode);
        if (it != owners.end()) r.conn.pid = it->second;
        out.push_back(std::move(r.conn));
    }
    return out;
}

}  // namespace tavro::security_suite
