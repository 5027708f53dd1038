// The shell's part of the shared sign-in: the start-up hand-off, the sign-out watcher and focus
// check, the command-line modes and the five sign-in commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <weft/invoke.hpp>
#include <weft/window.hpp>

#include "signin/session.hpp"

namespace tavro::signin {

// Setup's hand-off: logs one line and answers what it came to.
shared_signin::HandoffOutcome start_handoff(SigninSession& session, const std::string& start_url);

// Runs the sign-out check whenever the main window gains the focus (on the event-loop thread).
void add_focus_check(std::shared_ptr<SigninSession> session, weft::WebviewWindow main, std::string start_url);

// Starts the thread that runs the sign-out check every 1.5 s while the main webview answers.
void start_watcher(std::shared_ptr<SigninSession> session, weft::WebviewWindow main, std::string start_url);

// Returns when no sign-in mode is given; otherwise prints its line and ends the process (0 or 2).
void signin_command_line(const std::vector<std::string>& args);

// The check itself: a newer sign-out stamp resets the webview. False when the webview is gone or
// its navigation failed.
bool on_signed_out_elsewhere(SigninSession& session, weft::WebviewWindow& main, const std::string& start_url);

// Dispatcher arms; each answers its request once.
void tavro_signin_state(weft::Request&& req);
void tavro_signin_mint(weft::Request&& req);
void tavro_signin_share(weft::Request&& req);
void tavro_signin_forget(weft::Request&& req);
void tavro_signin_forget_here(weft::Request&& req);

}  // namespace tavro::signin
