// Noticing a sign-out made by another shell: the watcher thread and the focus check.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include <url/url.hpp>

#include "signin/signin.hpp"
#include <shared_signin/signin.hpp>

namespace tavro::signin {
namespace {

// Runs the check at once when the main window gains the focus; on the event-loop thread, where
// the window's operations run directly.
void signin_focus_listener(const weft::WindowEvent& event, SigninSession& session, weft::WebviewWindow& main,
                           const std::string& start_url) {
    if (event.kind != weft::WindowEvent::Kind::Focused || !event.focused) return;
    (void)on_signed_out_elsewhere(session, main, start_url);
}

void shared_signin_watcher(std::shared_ptr<SigninSession> session, weft::WebviewWindow main,
                           const std::string& start_url) {
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    } while (on_signed_out_elsewhere(*session, main, start_url));
}

}  // namespace

bool on_signed_out_elsewhere(SigninSession& session, weft::WebviewWindow& main, const std::string& start_url) {
    auto stamp = shared_signin::read_signed_out_at(shared_signin::signin_dir());
    if (stamp <= session.last_seen().load()) return main.url().has_value();
    session.last_seen().exchange(stamp);
    shared_signin::signin_log("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
    (void)main.clear_all_browsing_data();
    auto address = url::parse(start_url);
    if (!address) return main.url().has_value();
    return main.navigate(address->href()).has_value();
}

void add_focus_check(std::shared_ptr<SigninSession> session, weft::WebviewWindow main, std::string start_url) {
    // A weak handle: the listener lives in the window and must not keep it alive.
    std::weak_ptr<weft::WindowImpl> window = main.impl();
    main.on_window_event([session = std::move(session), window, start_url = std::move(start_url)](
                             const weft::WindowEvent& event) {
        if (auto impl = window.lock()) {
            weft::WebviewWindow w(std::move(impl));
            signin_focus_listener(event, *session, w, start_url);
        }
    });
}

void start_watcher(std::shared_ptr<SigninSession> session, weft::WebviewWindow main, std::string start_url) {
    try {
        std::thread(shared_signin_watcher, std::move(session), std::move(main), std::move(start_url)).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[tavro-signin] watcher: cannot start its thread: %s\n", e.what());
        std::abort();
    }
}

}  // namespace tavro::signin
