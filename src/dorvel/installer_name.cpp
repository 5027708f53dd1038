// The file-name rule of both begin commands.
#include <array>

#include "dorvel/transfer.hpp"

namespace tavro::dorvel {

namespace {

constexpr std::size_t kMaxName = 128;
constexpr std::array<std::string_view, 4> kKinds = {".exe", ".msi", ".appimage", ".deb"};

// ASCII letters and digits, "-", "." and "_"; whatever the locale.
bool kept(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

}  // namespace

weft::Result<std::string> sanitize_installer_name(std::string_view filename) {
    // The last part of a path of either kind.
    if (auto cut = filename.find_last_of("/\\"); cut != std::string_view::npos) filename.remove_prefix(cut + 1);

    std::string name;
    for (unsigned char c : filename)
        if (kept(c)) name.push_back(static_cast<char>(c));

    // No hidden file, and no trailing dot that some file systems drop.
    const auto first = name.find_first_not_of('.');
    if (first == std::string::npos) return weft::fail("bad installer name");
    name = name.substr(first, name.find_last_not_of('.') - first + 1);
    if (name.size() > kMaxName) return weft::fail("bad installer name");

    std::string lower = name;
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (auto kind : kKinds)
        if (lower.ends_with(kind)) return name;
    return weft::fail("unsupported installer kind");
}

}  // namespace tavro::dorvel
