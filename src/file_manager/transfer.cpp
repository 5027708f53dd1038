// fm_move and fm_copy: a list of entries into a folder, each under a free name there. A folder is
// never moved or copied into itself, whether the destination names it directly, through a link
// or by another spelling.
#include <stdlib.h>

#include <memory>

#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/entry.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/lane.hpp"
#include "file_manager/path_parts.hpp"
#include "file_manager/rename_entry.hpp"
#include "file_manager/trash.hpp"

namespace tavro::file_manager {

namespace {

std::optional<std::string> real_path(const std::string& path) {
    if (has_nul(path)) return std::nullopt;
    std::unique_ptr<char, decltype(&free)> real(realpath(path.empty() ? "." : path.c_str(), nullptr), &free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

// The real path of the nearest existing ancestor with the rest of the path after it.
std::optional<std::string> real_or_nearest(const std::string& path) {
    std::vector<std::string> tail;
    std::string at = path;
    for (;;) {
        if (auto real = real_path(at)) {
            std::string out = *real;
            for (auto it = tail.rbegin(); it != tail.rend(); ++it) out = join(out, *it);
            return out;
        }
        auto up = parent(at);
        if (!up) return std::nullopt;
        tail.emplace_back(components(at).back());
        at = std::move(*up);
    }
}

// Where the entry itself lies: a link named last stays the link (a move renames the link).
std::optional<std::string> real_location(const std::string& source, std::string_view name) {
    auto folder = real_path(*parent(source));
    if (!folder) return std::nullopt;
    return join(*folder, name);
}

enum class Mode { move, copy };

bool into_itself(const std::string& source, std::string_view name, const std::string& dest, Mode mode) {
    if (is_inside(dest, source)) return true;
    // A copy follows links, so it descends into what the source leads to.
    auto real_source = mode == Mode::copy ? real_path(source) : real_location(source, name);
    auto real_dest = real_or_nearest(dest);
    return real_source && real_dest && is_inside(*real_dest, *real_source);
}

weft::Result<weft::Json> transfer(const std::vector<std::string>& sources, const std::string& dest, Mode mode) {
    std::uint64_t done = 0;
    for (const auto& source : sources) {
        auto name = file_name(source);
        if (!name) return weft::fail("bad source");
        if (into_itself(source, *name, dest, mode))
            return weft::fail(mode == Mode::move ? "cannot move a folder into itself" : "cannot copy a folder into itself");
        auto target = fm_unique_path(join(dest, *name));
        if (!target) return weft::fail(std::move(target).error());
        if (mode == Mode::copy) {
            if (auto copied = fm_copy_recursive(source, *target); !copied) return weft::fail(copied.error());
        } else if (!rename_entry(source, *target)) {
            // Another volume, no access, ...: copy, then the source to the recycle bin.
            if (auto copied = fm_copy_recursive(source, *target); !copied) return weft::fail(copied.error());
            if (auto trashed = send_to_trash({source}); !trashed) return weft::fail(trashed.error());
        }
        ++done;
    }
    return weft::Json{{"done", done}};
}

template <Mode mode>
void transfer_arm(weft::Request&& req) {
    weft::serve_on_lane(std::move(req), kLane, weft::app_handle, tavro::os_list("sources"),
                        tavro::os_key("dest"),
                        [](const weft::App& app, const std::vector<std::string>& sources,
                           const std::string& dest) -> weft::Result<weft::Json> {
                            if (auto g = require_file_manager_app(app); !g) return weft::fail(g.error());
                            return transfer(sources, dest, mode);
                        });
}

}  // namespace

weft::Result<weft::Json> fm_move(const std::vector<std::string>& sources, const std::string& dest) {
    return transfer(sources, dest, Mode::move);
}
weft::Result<weft::Json> fm_copy(const std::vector<std::string>& sources, const std::string& dest) {
    return transfer(sources, dest, Mode::copy);
}

void fm_move_arm(weft::Request&& req) { transfer_arm<Mode::move>(std::move(req)); }
void fm_copy_arm(weft::Request&& req) { transfer_arm<Mode::copy>(std::move(req)); }

}  // namespace tavro::file_manager
