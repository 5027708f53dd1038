// The shared sign-in operations: context, sign-out, start-up hand-off, the blocking tasks of the
// page commands and the command-line modes. Service name and base address come from the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <weft/result.hpp>

#include "shared_signin/error.hpp"
#include "shared_signin/folder.hpp"
#include "shared_signin/net.hpp"
#include "shared_signin/record.hpp"
#include "shared_signin/store.hpp"

namespace tavro::shared_signin {

// What a shell shares with every other shell of the platform: the credential-store service name
// and the web service's base address ("https://" and the panel host, no path).
struct SigninConfig {
    std::string service;
    std::string base;
};

// The context of one sign-in operation, built afresh by each.
struct SigninCtx {
    CredentialIds ids;
    HttpClient client;
    std::filesystem::path folder;
    std::chrono::milliseconds lock_timeout{3000};
    std::string base;
};

SigninCtx make_signin_ctx(const SigninConfig& config);

// Off only when TAVRO_SHARED_SIGNIN, trimmed, is "0".
bool shared_signin_start_mode();

// Writes "[tavro-signin] <message>" as one line to the standard error stream.
void signin_log(std::string_view message);

// Revokes the stored refresh token, removes the record and raises the sign-out stamp. True when a
// record was removed; fails only with "busy" or "no-vault".
weft::Result<bool, SigninError> shared_signout(const SigninCtx& ctx);

// What the start-up hand-off came to: a fresh session for the main window, or why not.
enum class Handoff { Session, Off, NoRecord, Refused, Offline, Busy, NoVault };

// The word of the log line ("no-record", "refused", "offline", "busy", "no-vault"; "off").
std::string_view handoff_word(Handoff result);

struct HandoffOutcome {
    Handoff result = Handoff::Off;
    std::optional<std::string> session_address;  // set exactly for Session
};

// The hand-off without its on/off test and log line.
HandoffOutcome run_handoff(const SigninCtx& ctx, std::string_view start_url, std::atomic<std::int64_t>& last_seen);

// The whole hand-off: on/off test, context, run_handoff and its log line. Setup opens the session
// address when there is one, else the start address.
HandoffOutcome start_handoff(const SigninConfig& config, const std::string& start_url,
                             std::atomic<std::int64_t>& last_seen);

// The blocking tasks of the page commands; each answers true or the error word and logs its line.
using TaskResult = weft::Result<bool, std::string>;
TaskResult signin_mint_task(const SigninCtx& ctx, const std::string& access);
TaskResult signin_adopt_task(const SigninCtx& ctx, const std::string& ticket);
TaskResult signin_forget_task(const SigninCtx& ctx);

// Runs a command-line mode when one applies, printing its line; answers its exit code, or nothing.
std::optional<int> run_command_line_mode(const SigninConfig& config, const std::vector<std::string>& args);

}  // namespace tavro::shared_signin
