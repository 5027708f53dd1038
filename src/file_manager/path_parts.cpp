#include "file_manager/path_parts.hpp"

namespace tavro::file_manager {

namespace {

struct Part {
    std::size_t begin, end;  // byte span in the path
};

std::vector<Part> spans(std::string_view path) {
    std::vector<Part> out;
    std::size_t i = 0;
    if (!path.empty() && path[0] == kSeparator) {
        out.push_back({0, 1});
        i = 1;
    }
    while (i < path.size()) {
        std::size_t end = path.find(kSeparator, i);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(i, end - i);
        if (!part.empty() && part != ".") out.push_back({i, end});
        i = end + 1;
    }
    return out;
}

bool is_root(std::string_view path, const Part& p) { return p.begin == 0 && p.end == 1 && path[0] == kSeparator; }

}  // namespace

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    for (const auto& p : spans(path)) out.push_back(path.substr(p.begin, p.end - p.begin));
    return out;
}

std::optional<std::string_view> file_name(std::string_view path) {
    auto parts = spans(path);
    if (parts.empty() || is_root(path, parts.back())) return std::nullopt;
    std::string_view last = path.substr(parts.back().begin, parts.back().end - parts.back().begin);
    if (last == "..") return std::nullopt;
    return last;
}

std::optional<std::string_view> extension(std::string_view path) {
    auto name = file_name(path);
    if (!name) return std::nullopt;
    std::size_t dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name->substr(dot + 1);
}

std::string_view stem(std::string_view path) {
    auto name = file_name(path);
    if (!name) return {};
    if (auto ext = extension(path)) return name->substr(0, name->size() - ext->size() - 1);
    return *name;
}

std::optional<std::string> parent(std::string_view path) {
    auto parts = spans(path);
    if (parts.empty() || is_root(path, parts.back())) return std::nullopt;
    if (parts.size() == 1) return std::string();
    return std::string(path.substr(0, parts[parts.size() - 2].end));
}

std::string join(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && out.back() != kSeparator) out += kSeparator;
    out += name;
    return out;
}

std::string with_file_name(std::string_view path, std::string_view name) {
    if (file_name(path)) return join(*parent(path), name);
    return join(path, name);
}

bool is_inside(std::string_view path, std::string_view other) {
    auto mine = components(path), theirs = components(other);
    if (theirs.size() > mine.size()) return false;
    for (std::size_t i = 0; i < theirs.size(); ++i)
        if (mine[i] != theirs[i]) return false;
    return true;
}

}  // namespace tavro::file_manager
