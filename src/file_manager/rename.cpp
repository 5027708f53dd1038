// fm_rename: a new name in the same folder, never over an existing entry.
#include "file_manager/arms.hpp"
#include "file_manager/commands.hpp"
#include "file_manager/entry.hpp"
#include "file_manager/gate.hpp"
#include "file_manager/lane.hpp"
#include "file_manager/path_parts.hpp"
#include "file_manager/rename_entry.hpp"
#include "file_manager/text.hpp"

namespace tavro::file_manager {

namespace {

// Refusing the separators keeps the new name a single component, so "a/b" cannot carry the entry
// into another folder. The other characters are the ones Windows does not accept in names.
bool refused_name(const std::string& name) {
    return name.empty() || name.find_first_of("/\\:*?\"<>|") != std::string::npos;
}

}  // namespace

weft::Result<weft::Json> fm_rename(const std::string& path, const std::string& name) {
    if (refused_name(name)) return weft::fail("invalid name");
    std::string target = with_file_name(path, name);
    // Gives the page the known text for a taken name; an entry's present name counts as taken too.
    // An entry created after this test is left to rename_entry to refuse.
    if (exists(target)) return weft::fail(std::string(kNameTaken));
    if (auto moved = rename_entry(path, target); !moved) return weft::fail(moved.error());
    // The rename used the bytes as received; only the answer is made valid UTF-8, as JSON text
    // needs.
    return weft::Json{{"path", lossy_utf8(target)}};
}

void fm_rename_arm(weft::Request&& req) {
    weft::serve_on_lane(
        std::move(req), kLane, weft::app_handle, tavro::os_key("path"), tavro::os_key("name"),
        [](const weft::App& app, const std::string& path, const std::string& name) -> weft::Result<weft::Json> {
            if (auto g = require_file_manager_app(app); !g) return weft::fail(g.error());
            return fm_rename(path, name);
        });
}

}  // namespace tavro::file_manager
