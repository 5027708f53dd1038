// tavro_update_install: starts the received update without waiting, then ends the shell 0.9 s
// later so the installer can replace it.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "dorvel/transfer.hpp"
#include "main/update_commands.hpp"
#include "platform/process.hpp"

namespace tavro {

namespace {

std::string ascii_lower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool is_appimage(const std::string& name) { return name.size() >= 9 && name.ends_with(".appimage"); }

weft::Status start_exit_thread(const weft::App& app) {
    try {
        std::thread(exit_after_update, app).detach();
    } catch (const std::system_error& e) {
        return weft::fail(platform::os_error_text(e.code().value()));
    }
    return {};
}

}  // namespace

std::vector<std::string> update_command(const std::filesystem::path& path) {
    const auto name = ascii_lower(path.filename().string());
    if (name.size() >= 4 && (name.ends_with(".exe") || name.ends_with(".msi")))
        return {"cmd", "/C", "start", "", path.string(), "/S", "/UPDATE", "/R"};
    if (is_appimage(name)) return {path.string()};
    return {"xdg-open", path.string()};
}

weft::Result<std::string> install_update(UpdateSlot& slot, const std::function<weft::Status()>& start_exit) {
    Download copy;
    {
        auto held = slot.lock();
        if (!held) return weft::fail(held.error());
        copy = **held;  // the slot keeps all three, so a failed start can be retried
        // No writer may stay open on a file that is to run; a later chunk opens the same file again.
        if (copy.file) copy.file->close_writer();
    }
    if (!copy.path) return weft::fail("no download in progress");
    const auto& path = *copy.path;
    switch (dorvel::check_received(copy)) {
        case dorvel::Completeness::incomplete: return weft::fail("incomplete download");
        case dorvel::Completeness::size_mismatch: return weft::fail("size mismatch");
        case dorvel::Completeness::complete: break;
    }

    const auto argv = update_command(path);
    platform::ProcessOptions options;
    options.discard_output = true;
    options.no_console = argv.front() == "cmd";
    // Received bytes carry no execute permission; an AppImage needs it (for this user only).
    if (is_appimage(ascii_lower(path.filename().string())) && ::chmod(path.c_str(), 0700) != 0)
        return weft::fail("Failed to start installer: " + platform::os_error_text(errno));
    if (auto started = platform::spawn_detached(argv, options); !started)
        return weft::fail("Failed to start installer: " + started.error());
    if (auto exiting = start_exit(); !exiting) return weft::fail(exiting.error());
    return path.string();
}

void exit_after_update(weft::App app) {
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    auto asked = weft::run_on_main([&] { app.exit(0); });
    if (!asked) {
        // The loop is gone: nothing is left to close in order.
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

void tavro_update_install_arm(weft::Request&& req) {
    weft::serve(req, weft::app_handle, weft::state<UpdateSlot>("slot"),
                [](weft::App app, const std::shared_ptr<UpdateSlot>& slot) {
                    return install_update(*slot, [app] { return start_exit_thread(app); });
                });
}

}  // namespace tavro
