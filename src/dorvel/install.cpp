// Running a received catalog installer: silently through cmd, waited for on the blocking pool.
#include <unistd.h>

#include "dorvel/arms.hpp"
#include "dorvel/install.hpp"
#include "dorvel/transfer.hpp"
#include "platform/process.hpp"

namespace tavro::dorvel {

namespace {

std::string ascii_lower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::vector<std::string> installer_command(const std::string& path) {
    std::vector<std::string> argv{"cmd", "/C", "start", "", "/wait"};
    if (ascii_lower(path).ends_with(".msi")) {
        argv.insert(argv.end(), {"msiexec", "/i", path, "/qn"});
    } else {
        argv.insert(argv.end(), {path, "/S"});
    }
    return argv;
}

weft::Result<weft::Json> run_installer(const std::filesystem::path& path) {
    platform::ProcessOptions options;
    options.no_console = true;
    auto code = platform::run_and_wait(installer_command(path.string()), options);
    if (!code) return weft::fail(std::move(code).error());  // the file stays for another try
    ::unlink(path.c_str());
    return weft::Json{{"exit", *code}};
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
                    const auto path = *taken.path;
                    if (check_received(path, taken.total, taken.received) != Completeness::complete) {
                        ::unlink(path.c_str());
                        resolver.reject("incomplete download");
                        return {};
                    }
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
