// tavro_dorvel_install: the received catalog installer checked, then run and waited for on the
// blocking pool. The Windows command line is kept here; this system's run is in install_linux.cpp.
#include "dorvel/install.hpp"

#include "dorvel/arms.hpp"
#include "dorvel/transfer.hpp"

namespace tavro::dorvel {

std::string ascii_lower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::vector<std::string> installer_command(const std::string& path) {
    std::vector<std::string> argv{"cmd", "/C", "start", "", "/wait"};
    if (ascii_lower(path).ends_with(".msi")) {
        argv.insert(argv.end(), {"msiexec", "/i", path, "/qn"});
    } else {
        argv.insert(argv.end(), {path, "/S"});
    }
    return argv;
}

void tavro_dorvel_install_arm(weft::Request&& request) {
    weft::spawn(std::move(request), weft::state<CatalogSlot>("slot"), weft::opt<std::string>("kind"),
                weft::app_handle, weft::resolver,
                [](const std::shared_ptr<CatalogSlot>& slot, const std::optional<std::string>& /*kind*/, weft::App app,
                   weft::Resolver resolver) -> weft::Deferred {
                    Download taken;
                    {
                        auto held = slot->lock();
                        if (!held) {
                            resolver.reject(held.error());
                            return {};
                        }
                        // Idle from here on, whatever follows.
                        taken = std::exchange(**held, Download{});
                    }
                    if (!taken.path) {
                        resolver.reject("no download in progress");
                        return {};
                    }
                    if (check_received(taken) != Completeness::complete) {
                        remove_received(taken);
                        resolver.reject("incomplete download");
                        return {};
                    }
                    // No writer may stay open on a file that is to run.
                    taken.file->close_writer();
                    const auto path = *taken.path;
                    weft::run_blocking<weft::Result<weft::Json>>(
                        app.runtime(), [path] { return run_installer(path); },
                        [resolver](std::optional<weft::Result<weft::Json>> result) {
                            if (!result) return resolver.reject("installer task failed");
                            weft::answer_with(resolver, std::move(*result));
                        });
                    return {};
                });
}

}  // namespace tavro::dorvel
