// Connections and firewall rules: the tools' output parsed from fixtures, netsh's argument lists
// through a stand-in, and the kernel's connection list against a connection the test opens.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "security_suite/network.hpp"
#include "security_suite/text.hpp"
#include "support/stand_ins.hpp"

namespace {

using namespace tavro::security_suite;
using tavro::test::StandInPath;
using weft::Json;
using Argv = std::vector<std::string>;

Json conn(const char* local, const char* remote, const char* pid) {
    return {{"local", local}, {"pid", pid}, {"remote", remote}};
}

TEST(ToolText, EachInvalidSequenceBecomesOneReplacement) {
    // E2 82 starts a three-byte sequence that "b" cuts short, and the two bytes together give one
    // mark. The literal is split because "\x82b" would be read as a single hex escape.
    EXPECT_EQ(lossy_utf8("a\xE2\x82" "b"), "a\uFFFD" "b");          // a sequence cut short
    // C0 can start nothing and AF is a continuation byte on its own, so each gets its own mark.
    EXPECT_EQ(lossy_utf8("\xC0\xAF"), "\uFFFD\uFFFD");               // never a lead byte
    // After ED only 80 to 9F may follow, so A0 already breaks the sequence and all three bytes are
    // replaced one by one.
    EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");    // a surrogate
    EXPECT_EQ(lossy_utf8("\xF0\x9F\x98\x80 \u00e9"), "\xF0\x9F\x98\x80 \u00e9");
    // A CR is dropped only in front of an LF: "three\r" ends the text without one and keeps it.
    // Empty lines in the middle stay.
    EXPECT_EQ(output_lines("one\r\ntwo\n\nthree\r"), (std::vector<std::string>{"one", "two", "", "three\r"}));
}

TEST(Netstat, RowsGiveTheSecondThirdAndFifthField) {
    // Splitting on runs of white space gives TCP, local, remote, state, pid. The trailing CR
    // counts as white space, so the pid is "4242" without it.
    EXPECT_EQ(parse_netstat_connection("  TCP    192.168.1.5:49712    52.1.2.3:443    ESTABLISHED     4242\r"),
              conn("192.168.1.5:49712", "52.1.2.3:443", "4242"));
    // Unicode spaces separate fields as well, and two no-break spaces in a row make one gap, not
    // an empty field.
    EXPECT_EQ(parse_netstat_connection("TCP\t[::1]:5000\u00a0\u00a0[::1]:61000\u2003ESTABLISHED 17"),
              conn("[::1]:5000", "[::1]:61000", "17"));
    // Fields that are not there become empty strings instead of an error, so a short row still
    // gives a full object.
    EXPECT_EQ(parse_netstat_connection("ESTABLISHED 10.0.0.1:1"), conn("10.0.0.1:1", "", ""));
    EXPECT_EQ(parse_netstat_connection(""), conn("", "", ""));
}

TEST(Netstat, OnlyEstablishedRowsAreKept) {
    const std::string out =
        "\r\nActive Connections\r\n\r\n"
        "  Proto  Local Address          Foreign Address        State           PID\r\n"
        "  TCP    0.0.0.0:135            0.0.0.0:0              LISTENING       1044\r\n"
        "  TCP    10.0.0.7:50110         20.42.65.85:443        ESTABLISHED     7312\r\n"
        "  TCP    10.0.0.7:50111         20.42.65.86:443        TIME_WAIT       0\r\n"
        "  TCP    [::1]:7680             [::1]:50300            ESTABLISHED     5120\r\n"
        "  UDP    0.0.0.0:5353           *:*                                    2208\r\n"
        "ESTABLISHED x\r\n";
    // The state is searched for anywhere in the line, not in the fourth field: "ESTABLISHED x" is
    // kept, and its second field, x, is taken as the local address.
    EXPECT_EQ(netstat_connections(out), Json::array({conn("10.0.0.7:50110", "20.42.65.85:443", "7312"),
                                                     conn("[::1]:7680", "[::1]:50300", "5120"),
                                                     conn("x", "", "")}));
    // Another language's state names match nothing.
    EXPECT_EQ(netstat_connections("  TCP    10.0.0.7:1   1.2.3.4:443   HERGESTELLT   9\r\n"), Json::array());
    // The invalid byte becomes a field of its own, which moves ESTABLISHED into second place,
    // where the local address is read.
    EXPECT_EQ(netstat_connections(std::string("\xff ESTABLISHED", 13)), Json::array({conn("ESTABLISHED", "", "")}));
}

TEST(Netsh, RuleLinesKeepTheirLabel) {
    // Only the ends are trimmed; the label and the run of spaces behind it stay part of the name.
    EXPECT_EQ(parse_netsh_rule_name("Rule Name:                            Core Networking - DNS (UDP-Out)  \r"),
              (Json{{"name", "Rule Name:                            Core Networking - DNS (UDP-Out)"}}));
    EXPECT_EQ(parse_netsh_rule_name("\u3000 x \u00a0"), (Json{{"name", "x"}}));
}

TEST(Netsh, TheWindowsFormsArgumentsAndRuleLines) {
    EXPECT_EQ(netsh_show_rules_argv(), (Argv{"netsh", "advfirewall", "firewall", "show", "rule", "name=all"}));
    // A line counts as a rule only with the English label, so "Regelname:" is skipped along with
    // the dashes, "Enabled:" and "Ok.".
    EXPECT_EQ(netsh_rules("\r\nRule Name:                            Remote Desktop\r\n"
                          "----------------------------------------------------------------------\r\n"
                          "Enabled:                              Yes\r\n\r\n"
                          "Rule Name:                            tavro app\r\n"
                          "Regelname:                            lokal\r\nOk.\r\n"),
              (Json{{{"name", "Rule Name:                            Remote Desktop"}},
                    {{"name", "Rule Name:                            tavro app"}}}));
    const Argv head = {"netsh", "advfirewall", "firewall", "add", "rule"};
    auto with = [&](Argv tail) {
        Argv all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // The name stays one argument with its spaces and gets no quotes. Without a port, both
    // protocol and localport are left out, as a pair.
    EXPECT_EQ(netsh_add_rule_argv("my app rule", "allow", std::nullopt),
              with({"name=my app rule", "dir=in", "action=allow"}));
    EXPECT_EQ(netsh_add_rule_argv("web", "block", 8080),
              with({"name=web", "dir=in", "action=block", "protocol=TCP", "localport=8080"}));
}

// What `nft -j list ruleset` prints: tables, chains and rules, with and without comments.
constexpr const char* kRuleset = R"({"nftables": [
  {"metainfo": {"version": "1.0.6", "release_name": "Lester Gooch #5", "json_schema_version": 1}},
  {"table": {"family": "inet", "name": "filter", "handle": 1}},
  {"chain": {"family": "inet", "table": "filter", "name": "input", "handle": 1, "type": "filter",
             "hook": "input", "prio": 0, "policy": "accept"}},
  {"rule": {"family": "inet", "table": "filter", "chain": "input", "handle": 4,
            "expr": [{"match": {"op": "==", "left": {"ct": {"key": "state"}}, "right": "established"}}, {"accept": null}]}},
  {"rule": {"family": "inet", "table": "filter", "chain": "input", "handle": 5, "comment": "ssh in",
            "expr": [{"accept": null}]}},
  {"table": {"family": "ip", "name": "nat", "handle": 2}},
  {"rule": {"family": "ip", "table": "nat", "chain": "post", "handle": 9, "comment": "",
            "expr": [{"masquerade": null}]}}
]})";

TEST(FwRules, EveryRuleOfTheRulesetByCommentElseByPlace) {
    StandInPath bin;
    // The ruleset stands between single quotes in the script, so it must hold none itself. printf
    // is built into the shell and works with this PATH, where cat would not be found.
    bin.add("nft", std::string("printf '%s' '") + kRuleset + "'");  // PATH holds only the stand-ins
    // A rule without a comment is named by family, table, chain and handle, and an empty comment
    // counts as none: handle 9 becomes "ip nat post handle 9". The engine reads "netsh" although
    // nft was asked.
    EXPECT_EQ(fw_rules(), (Json{{"engine", "netsh"},
                                {"rules", {{{"name", "inet filter input handle 4"}},
                                           {{"name", "ssh in"}},
                                           {{"name", "ip nat post handle 9"}}}}}));
    EXPECT_EQ(bin.calls(), (std::vector<Argv>{{"nft", "-j", "list", "ruleset"}}));

    // Refused (no right to read the rule set), broken output, or no nft at all: no rules.
    const Json none = {{"engine", "netsh"}, {"rules", Json::array()}};
    bin.add("nft", "echo 'netlink: Error: cache initialization failed: Operation not permitted' >&2; exit 1");
    EXPECT_EQ(fw_rules(), none);
    // This nft exits with 0 and prints JSON that breaks off, so the parser's failure alone has to
    // lead to the empty list.
    bin.add("nft", R"(echo '{"nftables": [{"rule": {"comment": "x"')");
    EXPECT_EQ(fw_rules(), none);
    bin.remove("nft");
    EXPECT_EQ(fw_rules(), none);
}

TEST(FwSetRule, OneNftTransactionMakesTheTableAndChainAndAddsTheRule) {
    StandInPath bin;
    bin.add("nft");
    // The word is the action in the answer and the verdict is the one sent to nft. Only the exact
    // "allow" gives accept; "deny", "ALLOW" and "" all end as block and drop. Port 0 is a given
    // port, unlike nullopt. The name with quotes and a semicolon must arrive as plain data in the
    // comment.
    struct Case {
        const char* name;
        const char* action;
        std::optional<std::uint16_t> port;
        const char* word;
        const char* verdict;
    } cases[] = {
        {"web", "allow", std::nullopt, "allow", "accept"},
        {"web", "allow", 8080, "allow", "accept"},
        {"my \"app\" rule; drop", "deny", 0, "block", "drop"},
        {"x", "ALLOW", std::nullopt, "block", "drop"},
        {"", "", 65535, "block", "drop"},
    };
    for (const auto& c : cases) {
        // Without this the log would still hold the earlier cases, and the count of one call below
        // would fail from the second case on.
        bin.clear_log();
        auto r = add_firewall_rule(c.name, c.action, c.port);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, (Json{{"action", c.word}, {"engine", "netsh"}, {"set", c.name}}));
        auto calls = bin.calls();
        ASSERT_EQ(calls.size(), 1u);
        // The whole batch travels as one argument: nft, -j, JSON.
        ASSERT_EQ(calls[0].size(), 3u);
        EXPECT_EQ(calls[0][1], "-j");
        const Json batch = Json::parse(calls[0][2])["nftables"];
        // The order matters, because the rule needs its chain and the chain its table. Adding a
        // table or chain that exists already is no error in nft, so the same batch works every
        // time.
        ASSERT_EQ(batch.size(), 3u);
        EXPECT_EQ(batch[0], (Json{{"add", {{"table", {{"family", "inet"}, {"name", "tavro"}}}}}}));
        EXPECT_EQ(batch[1]["add"]["chain"]["hook"], "input");
        EXPECT_EQ(batch[1]["add"]["chain"]["table"], "tavro");
        const Json& rule = batch[2]["add"]["rule"];
        EXPECT_EQ(rule["comment"], c.name);
        // The rule must point at the chain made just before it, whatever that is called.
        EXPECT_EQ(rule["chain"], batch[1]["add"]["chain"]["name"]);
        Json expr = Json::array();
        // This tests whether a port was given, not its value: port 0 still expects a match on
        // dport 0, and nullopt expects the bare verdict.
        if (c.port)
            expr.push_back({{"match",
                             {{"left", {{"payload", {{"field", "dport"}, {"protocol", "tcp"}}}}},
                              {"op", "=="},
                              {"right", *c.port}}}});
        expr.push_back({{c.verdict, nullptr}});
        EXPECT_EQ(rule["expr"], expr) << c.name;
    }
}

TEST(FwSetRule, RefusalsAreTheSystemsText) {
    StandInPath bin;
    bin.add("nft", "echo 'Error: Could not process rule: Operation not permitted' >&2; exit 1");
    // Of nft's message only the permission failure is recognised, and it is answered in the
    // system's wording for error 1.
    auto refused = add_firewall_rule("web", "allow", 80);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Operation not permitted (os error 1)");

    bin.add("nft", "echo 'Error: comment too long' >&2; exit 1");
    // Other failures name the exit code alone; nft's own text does not reach the caller.
    auto bad = add_firewall_rule(std::string(200, 'n'), "allow", 80);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "firewall rule not added (nft exit 1)");

    bin.remove("nft");
    // With no nft on PATH, the failure to start it is reported as error 2, not as an nft exit
    // code.
    auto missing = add_firewall_rule("web", "allow", 80);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// A connection between two sockets of this process, in both directions.
struct Pair {
    // -1 means not opened. The destructor closes only what was opened, so an open that fails
    // halfway leaves no descriptor behind.
    int listener = -1, client = -1, server = -1;
    std::string client_end, server_end;
    ~Pair() {
        for (int fd : {listener, client, server})
            if (fd >= 0) close(fd);
    }
    // Builds the pair in one thread: the kernel completes the handshake while the connection waits
    // in the backlog, so connect returns before accept4 is called. Gives false as soon as a step
    // fails, for example where the machine has no IPv6.
    bool open(int family) {
        sockaddr_storage addr{};
        socklen_t len;
        if (family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(&addr);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            len = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            len = sizeof *a;
        }
        auto* sa = reinterpret_cast<sockaddr*>(&addr);
        listener = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0 || bind(listener, sa, len) != 0 || listen(listener, 1) != 0) return false;
        sockaddr_storage bound{};
        socklen_t blen = sizeof bound;
        // The zeroed address asked for port 0, so the kernel chose the port, and only this call
        // tells which. The result is both the target for connect and the server's end.
        getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &blen);
        client = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0 || connect(client, reinterpret_cast<sockaddr*>(&bound), blen) != 0) return false;
        server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (server < 0) return false;
        sockaddr_storage mine{};
        socklen_t mlen = sizeof mine;
        getsockname(client, reinterpret_cast<sockaddr*>(&mine), &mlen);
        client_end = text(mine);
        // An accepted socket keeps the listener's address and port, so the bound address is also
        // the server socket's local end.
        server_end = text(bound);
        return true;
    }
    static std::string text(const sockaddr_storage& s) {
        char buf[INET6_ADDRSTRLEN];
        if (s.ss_family == AF_INET) {
            auto& a = reinterpret_cast<const sockaddr_in&>(s);
            inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
            return std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
        }
        auto& a = reinterpret_cast<const sockaddr_in6&>(s);
        inet_ntop(AF_INET6, &a.sin6_addr, buf, sizeof buf);
        return "[" + std::string(buf) + "]:" + std::to_string(ntohs(a.sin6_port));
    }
};

TEST(Connections, TheKernelsListHoldsAConnectionThisProcessOpened) {
    const std::string pid = std::to_string(getpid());
    Pair v4;
    ASSERT_TRUE(v4.open(AF_INET));
    Pair v6;
    // IPv6 may be switched off on the machine, so its failure only skips the checks for it.
    const bool has_v6 = v6.open(AF_INET6);

    // Taken while both pairs are open; they stay open to the end of the test, since net_inspect
    // below reads the list again.
    auto list = established_connections();
    auto has = [&](const std::string& local, const std::string& remote) {
        for (const auto& c : list)
            if (c.local == local && c.remote == remote) return c.pid == pid;
        return false;
    };
    // Both sockets belong to this process, so the one connection appears as two rows with the ends
    // swapped and the same pid.
    EXPECT_TRUE(has(v4.client_end, v4.server_end)) << v4.client_end;
    EXPECT_TRUE(has(v4.server_end, v4.client_end)) << v4.server_end;
    if (has_v6) {
        EXPECT_EQ(v6.client_end.front(), '[');
        EXPECT_TRUE(has(v6.client_end, v6.server_end)) << v6.client_end;
    }
    // The listening socket is not established.
    std::string listening = v4.server_end;
    // The accepted socket shares the listener's local address, so that address alone proves
    // nothing. A listening row would differ by its remote port 0.
    for (const auto& c : list) EXPECT_FALSE(c.local == listening && c.remote.ends_with(":0"));

    auto answer = net_inspect();
    EXPECT_EQ(answer["engine"], "netstat");
    EXPECT_NE(std::find(answer["connections"].begin(), answer["connections"].end(),
                        conn(v4.client_end.c_str(), v4.server_end.c_str(), pid.c_str())),
              answer["connections"].end());
}

}  // namespace
