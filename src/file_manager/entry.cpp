#include "file_manager/entry.hpp"

#include "file_manager/path_parts.hpp"
#include "file_manager/text.hpp"

namespace tavro::file_manager {

namespace {

weft::Json describe(const Meta& own, const weft::Result<Meta, int>* resolved, const std::string& path) {
    const Meta& d = (own.link && resolved && *resolved) ? **resolved : own;
    auto name = file_name(path);
    auto ext = extension(path);
    // Keys in their ascending order, each placed at the end of the map without a search.
    weft::Json::object_t e;
    auto put = [&e](const char* key, weft::Json value) { e.emplace_hint(e.end(), key, std::move(value)); };
    put("created", fm_unix_seconds(d.created));
    put("dir", d.dir);
    put("ext", ext ? lower(lossy_utf8(*ext)) : std::string());
    // Hidden on this system is the leading dot of the entry's own name.
    put("hidden", name && !name->empty() && name->front() == '.');
    put("link", own.link);
    put("modified", fm_unix_seconds(d.modified));
    put("name", lossy_utf8(name ? *name : std::string_view(path)));
    put("path", lossy_utf8(path));
    put("readonly", d.readonly);
    put("size", d.dir ? std::uint64_t{0} : d.size);
    return weft::Json(std::move(e));
}

int dir_rank(const weft::Json& e) {
    auto it = e.find("dir");
    if (it == e.end() || !it->is_boolean()) return 2;
    return it->get<bool>() ? 0 : 1;
}

std::string name_key(const weft::Json& e) {
    auto it = e.find("name");
    if (it == e.end() || !it->is_string()) return {};
    return lower(it->get_ref<const std::string&>());
}

}  // namespace

std::uint64_t fm_unix_seconds(std::optional<std::int64_t> seconds) {
    if (!seconds || *seconds < 0) return 0;
    return static_cast<std::uint64_t>(*seconds);
}

std::optional<weft::Json> fm_entry(const std::string& path) {
    auto own = own_meta(path);
    if (!own) return std::nullopt;
    if (!own->link) return describe(*own, nullptr, path);
    auto resolved = resolved_meta(path);
    return describe(*own, &resolved, path);
}

std::optional<weft::Json> fm_entry_in(const Listing& listing, const char* name, const std::string& path) {
    auto own = own_meta_at(listing.fd(), name);
    if (!own) return std::nullopt;
    if (!own->link) return describe(*own, nullptr, path);
    auto resolved = resolved_meta_at(listing.fd(), name);
    return describe(*own, &resolved, path);
}

bool fm_entry_order(const weft::Json& a, const weft::Json& b) {
    int ra = dir_rank(a), rb = dir_rank(b);
    if (ra != rb) return ra < rb;
    return name_key(a) < name_key(b);  // bytewise, a prefix first
}

std::optional<weft::Json> fm_list_entries(Listing& listing, const std::string& folder) {
    while (auto item = listing.next()) {
        if (auto e = fm_entry_in(listing, item->name, join(folder, item->name))) return e;
    }
    return std::nullopt;
}

weft::Result<std::string> fm_unique_path(const std::string& path) {
    if (!exists(path)) return path;
    std::string base(stem(path));
    auto ext = extension(path);
    std::string suffix = ext ? "." + std::string(*ext) : std::string();
    for (int n = 2; n <= 9999; ++n) {
        std::string candidate = with_file_name(path, base + " (" + std::to_string(n) + ")" + suffix);
        if (!exists(candidate)) return candidate;
    }
    return weft::fail(std::string(kNameTaken));
}

}  // namespace tavro::file_manager
