#include "file_manager/entry.hpp"

#include <charconv>

#include <weft/json_text.hpp>

#include "file_manager/path_parts.hpp"
#include "file_manager/text.hpp"

namespace tavro::file_manager {

namespace {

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

void append_number(std::string& out, std::uint64_t n) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end);
}

void append_bool(std::string& out, bool b) { out += b ? "true" : "false"; }

}  // namespace

std::uint64_t fm_unix_seconds(std::optional<std::int64_t> seconds) {
    if (!seconds || *seconds < 0) return 0;
    return static_cast<std::uint64_t>(*seconds);
}

EntryFacts entry_facts(const Meta& own, const weft::Result<Meta, int>* resolved, const std::string& path) {
    const Meta& d = (own.link && resolved && *resolved) ? **resolved : own;
    auto name = file_name(path);
    auto ext = extension(path);
    EntryFacts f;
    f.created = fm_unix_seconds(d.created);
    f.dir = d.dir;
    if (ext) f.ext = lower(lossy_utf8(*ext));
    // Hidden on this system is the leading dot of the entry's own name.
    f.hidden = name && !name->empty() && name->front() == '.';
    f.link = own.link;
    f.modified = fm_unix_seconds(d.modified);
    f.name = lossy_utf8(name ? *name : std::string_view(path));
    f.path = lossy_utf8(path);
    f.readonly = d.readonly;
    f.size = d.dir ? 0 : d.size;
    return f;
}

std::optional<EntryFacts> entry_facts_in(const Listing& listing, const char* name, const std::string& path) {
    auto own = own_meta_at(listing.fd(), name);
    if (!own) return std::nullopt;
    if (!own->link) return entry_facts(*own, nullptr, path);
    auto resolved = resolved_meta_at(listing.fd(), name);
    return entry_facts(*own, &resolved, path);
}

weft::Json entry_json(const EntryFacts& f) {
    // Keys in their ascending order, each placed at the end of the map without a search.
    weft::Json::object_t e;
    auto put = [&e](const char* key, weft::Json value) { e.emplace_hint(e.end(), key, std::move(value)); };
    put("created", f.created);
    put("dir", f.dir);
    put("ext", f.ext);
    put("hidden", f.hidden);
    put("link", f.link);
    put("modified", f.modified);
    put("name", f.name);
    put("path", f.path);
    put("readonly", f.readonly);
    put("size", f.size);
    return weft::Json(std::move(e));
}

void append_entry_json(std::string& out, const EntryFacts& f) {
    out += "{\"created\":";
    append_number(out, f.created);
    out += ",\"dir\":";
    append_bool(out, f.dir);
    out += ",\"ext\":";
    weft::append_json_string(out, f.ext);
    out += ",\"hidden\":";
    append_bool(out, f.hidden);
    out += ",\"link\":";
    append_bool(out, f.link);
    out += ",\"modified\":";
    append_number(out, f.modified);
    out += ",\"name\":";
    weft::append_json_string(out, f.name);
    out += ",\"path\":";
    weft::append_json_string(out, f.path);
    out += ",\"readonly\":";
    append_bool(out, f.readonly);
    out += ",\"size\":";
    append_number(out, f.size);
    out += '}';
}

std::optional<weft::Json> fm_entry(const std::string& path) {
    auto own = own_meta(path);
    if (!own) return std::nullopt;
    if (!own->link) return entry_json(entry_facts(*own, nullptr, path));
    auto resolved = resolved_meta(path);
    return entry_json(entry_facts(*own, &resolved, path));
}

std::optional<weft::Json> fm_entry_in(const Listing& listing, const char* name, const std::string& path) {
    auto facts = entry_facts_in(listing, name, path);
    if (!facts) return std::nullopt;
    return entry_json(*facts);
}

bool fm_entry_order(const weft::Json& a, const weft::Json& b) {
    int ra = dir_rank(a), rb = dir_rank(b);
    if (ra != rb) return ra < rb;
    return name_key(a) < name_key(b);  // bytewise, a prefix first
}

std::optional<EntryFacts> fm_list_entries(Listing& listing, const std::string& folder) {
    while (auto item = listing.next()) {
        if (auto f = entry_facts_in(listing, item->name, join(folder, item->name))) return f;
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
