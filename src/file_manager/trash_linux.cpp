/*
 * Turns each path into an absolute one and hands it to GIO's trash call, one after the other in
 * list order. Resolving comes right before trashing, so a later path is resolved against what the
 * earlier ones left behind. The first failure stops the loop, and entries already trashed are not
 * brought back.
 */
#include <gio/gio.h>
#include <stdlib.h>

#include <cerrno>
#include <memory>

#include "file_manager/fs.hpp"
#include "file_manager/path_parts.hpp"
#include "file_manager/trash.hpp"
#include "platform/process.hpp"

namespace tavro::file_manager {

namespace {

// With a null buffer realpath allocates the result itself, so it has to be released with free.
weft::Result<std::string> real_path(const std::string& path) {
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    if (!real) return weft::fail(platform::os_error_text(errno));
    return std::string(real.get());
}

// The entry itself, named through its parent's real path: the system resolves links and ".."
// in the parent, and a link named last is trashed as itself.
weft::Result<std::string> resolve(const std::string& path) {
    auto fail = [](std::string why) { return weft::fail(std::string(kTrashResolveStep) + why); };
    if (has_nul(path)) return fail(nul_refusal());
    if (path.empty()) return fail("the path is empty");
    if (auto name = file_name(path)) {
        // A path with a file name has a parent too, so the dereference holds. For "a.txt" the
        // parent is empty, which realpath would refuse, so "." stands in.
        std::string folder = *parent(path);
        auto real = real_path(folder.empty() ? "." : folder);
        if (!real) return fail(std::move(real).error());
        return join(*real, *name);
    }
    // Left are roots and paths ending in "..", which have no last name to keep. With plain folders
    // "/home/u/.." becomes "/home", while "/home/.." becomes "/" and is refused.
    auto real = real_path(path);
    if (!real) return fail(std::move(real).error());
    if (*real == "/") return fail("a root cannot be moved to the trash");
    return *real;
}

}  // namespace

weft::Status send_to_trash(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        auto target = resolve(path);
        if (!target) return weft::fail(std::move(target).error());
        GFile* file = g_file_new_for_path(target->c_str());
        GError* error = nullptr;
        bool ok = g_file_trash(file, nullptr, &error);
        g_object_unref(file);
        if (!ok) {
            std::string text = std::string(kTrashMoveStep) + (error ? error->message : "unknown error");
            // Freed only after its message was copied into the text.
            if (error) g_error_free(error);
            return weft::fail(std::move(text));
        }
    }
    return {};
}

}  // namespace tavro::file_manager
