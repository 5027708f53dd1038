// The image plugin: images from RGBA bytes or from PNG, ICO and JPEG files, read back by size and bytes.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstring>

#include "app_impl.hpp"
#include "plugins.hpp"
#include "resources.hpp"
#include "weft/arm.hpp"
#include "window_impl.hpp"

namespace weft::gtk {

namespace {

// Only these formats: the other loaders of gdk-pixbuf (SVG among them) are not for page input.
const char* format_of(const std::vector<std::uint8_t>& b) {
    // Goes by the leading bytes alone, never by a file name. The size is tested before the bytes
    // are read, so short or empty input falls through to nullptr. The names returned are the type
    // names that gdk-pixbuf's loader takes.
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() >= sizeof png && std::memcmp(b.data(), png, sizeof png) == 0) return "png";
    if (b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return "jpeg";
    if (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0) return "ico";
    return nullptr;
}

// Copies the pixels into an Image with exactly four bytes per pixel and no row padding. The caller
// keeps its own reference to `pixbuf`.
Result<std::shared_ptr<Image>> from_pixbuf(GdkPixbuf* pixbuf) {
    // Both branches yield a reference owned here, either an extra one on the same pixbuf or a new
    // copy with an opaque alpha channel, so the single unref on each way out fits both cases.
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                       : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba) != 8 || gdk_pixbuf_get_n_channels(rgba) != 4) {
        if (rgba) g_object_unref(rgba);
        return fail("the image has a pixel format that cannot be read");
    }
    auto image = std::make_shared<Image>();
    image->width = std::uint32_t(gdk_pixbuf_get_width(rgba));
    image->height = std::uint32_t(gdk_pixbuf_get_height(rgba));
    // A pixbuf's stride may be larger than its row, and its last row may lack the padding. Copying
    // `row` bytes per line handles both: an image 3 pixels wide takes 12 bytes from each line,
    // whatever the stride.
    const std::size_t row = std::size_t(image->width) * 4;
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
    image->rgba.resize(row * image->height);
    for (std::uint32_t y = 0; y < image->height; ++y)
        std::memcpy(image->rgba.data() + row * y, pixels + std::size_t(stride) * y, row);
    g_object_unref(rgba);
    return image;
}

// One `error` serves the creation, the write and the close. It is read into the message before it
// is freed.
Result<std::shared_ptr<Image>> decode(const std::vector<std::uint8_t>& bytes) {
    const char* format = format_of(bytes);
    if (!format) return fail("the image is not PNG, ICO or JPEG");
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, &error);
    // With no loader `ok` is false and `error` says why, so the write is skipped and the failure
    // built below carries that reason.
    bool ok = loader && gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
    // Closing also reports a truncated image; it must run even after a failed write.
    if (loader) ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
    GdkPixbuf* pixbuf = ok && loader ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    Result<std::shared_ptr<Image>> out = fail(std::string("the image cannot be decoded") +
                                              (error ? std::string(": ") + error->message : std::string()));
    // The pixbuf belongs to the loader, so it has to be converted before the loader is released.
    if (pixbuf) out = from_pixbuf(pixbuf);
    if (error) g_error_free(error);
    if (loader) g_object_unref(loader);
    return out;
}

// Accepts only whole numbers from 0 to 255. The parser stores -1 as signed and 1.0 as floating
// point, so both are refused, as is 256. `key` and `command` only shape the error text.
Result<std::vector<std::uint8_t>> byte_list(const Json& v, std::string_view key, std::string_view command) {
    if (!v.is_array()) return fail(invalid_args_text(key, command, "expected an array of bytes"));
    std::vector<std::uint8_t> out;
    out.reserve(v.size());
    for (const auto& b : v) {
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255)
            return fail(invalid_args_text(key, command, "expected an array of bytes"));
        out.push_back(std::uint8_t(b.get<std::uint64_t>()));
    }
    return out;
}

// The size must match exactly: a 2 x 3 image needs 2 * 3 * 4 = 24 bytes, and 23 or 25 are refused.
// Zero is refused first because the range check below divides by `width`.
Result<std::shared_ptr<Image>> from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return fail("an image needs a width and a height above zero");
    // Rows of 4-byte pixels must stay within what the toolkit's pictures can index.
    if (width > INT32_MAX / 4 || height > INT32_MAX / width)
        return fail("a " + std::to_string(width) + " x " + std::to_string(height) + " image is too large");
    // Widened before multiplying: width times height may reach INT32_MAX here, and four times that
    // no longer fits in 32 bits.
    const std::uint64_t want = std::uint64_t(width) * height * 4;
    if (rgba.size() != want)
        return fail("the RGBA data has " + std::to_string(rgba.size()) + " bytes; a " + std::to_string(width) + " x " +
                    std::to_string(height) + " image needs " + std::to_string(want));
    auto image = std::make_shared<Image>();
    image->width = width;
    image->height = height;
    image->rgba = std::move(rgba);
    return image;
}

// Fails in two ways: the lookup itself fails for this caller, or the id names another kind of
// resource, such as a menu item.
Result<std::shared_ptr<Image>> find_image(Resources& r, const WindowImpl& caller, std::uint64_t rid) {
    auto found = r.find(rid, caller);
    if (!found) return fail(found.error());
    auto* image = std::get_if<std::shared_ptr<Image>>(&*found);
    if (!image) return fail(unknown_kind_text(rid, "an image"));
    return *image;
}

}  // namespace

// Takes an image given as a resource id or inline as an object. The menu code uses it for icons.
// An inline image is not registered, so it gets no id of its own.
Result<std::shared_ptr<Image>> image_arg(Resources& r, const WindowImpl& caller, const Json& value) {
    if (value.is_number_unsigned()) return find_image(r, caller, value.get<std::uint64_t>());
    // `value` is const, and `[]` with a missing key is undefined there, so `contains` must come
    // before each access.
    if (value.is_object() && value.contains("rgba") && value["rgba"].is_array() && value.contains("width") &&
        value["width"].is_number_unsigned() && value.contains("height") && value["height"].is_number_unsigned()) {
        auto w = value["width"].get<std::uint64_t>(), h = value["height"].get<std::uint64_t>();
        // Tested before narrowing: a width of 4294967297 would otherwise turn into 1.
        if (w > UINT32_MAX || h > UINT32_MAX) return fail("the image is too large");
        auto bytes = byte_list(value["rgba"], "rgba", "image");
        if (!bytes) return fail("the image's RGBA data is not an array of bytes");
        return from_rgba(std::move(*bytes), std::uint32_t(w), std::uint32_t(h));
    }
    return fail("expected an image id or an object with rgba, width and height");
}

void serve_image(AppImpl& app, WindowImpl& caller, std::string_view c, Request&& req) {
    auto& r = resources(app);
    // Registers a finished image under the calling window's owner and gives the page its id. A
    // failed image passes its error on and registers nothing.
    auto keep = [&](Result<std::shared_ptr<Image>> image) -> Result<Json> {
        if (!image) return fail(image.error());
        return Json(r.add(*image, owner_of(caller), false));
    };
    if (c == "new")
        return serve(req, key<Json>("rgba"), key<std::uint32_t>("width"), key<std::uint32_t>("height"),
                     [&](const Json& rgba, std::uint32_t w, std::uint32_t h) -> Result<Json> {
                         auto bytes = byte_list(rgba, "rgba", req.name);
                         if (!bytes) return fail(bytes.error());
                         return keep(from_rgba(std::move(*bytes), w, h));
                     });
    if (c == "from_bytes")
        return serve(req, key<Json>("bytes"), [&](const Json& bytes) -> Result<Json> {
            auto list = byte_list(bytes, "bytes", req.name);
            if (!list) return fail(list.error());
            return keep(decode(*list));
        });
    if (c == "from_path")
        return serve(req, key<std::string>("path"), [&](const std::string& path) -> Result<Json> {
            // A device or a pipe would never end (or never answer): only files are read.
            if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS) && !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
                return fail("cannot read the image file `" + path + "`: it is not a regular file");
            gchar* data = nullptr;
            gsize size = 0;
            GError* error = nullptr;
            if (!g_file_get_contents(path.c_str(), &data, &size, &error)) {
                std::string text = "cannot read the image file `" + path + "`: " + error->message;
                g_error_free(error);
                return fail(text);
            }
            // The vector copies the bytes, so GLib's buffer can be freed before decoding starts.
            std::vector<std::uint8_t> bytes(data, data + size);
            g_free(data);
            return keep(decode(bytes));
        });
    if (c == "rgba" || c == "size")
        return serve(req, key<std::uint64_t>("rid"), [&](std::uint64_t rid) -> Result<Json> {
            auto image = find_image(r, caller, rid);
            if (!image) return fail(image.error());
            // Braced pairs that start with a string become a JSON object, while the byte vector
            // below becomes an array of numbers, the same form that `new` takes.
            if (c == "size") return Json{{"width", (*image)->width}, {"height", (*image)->height}};
            return Json((*image)->rgba);
        });
    req.resolver.reject(not_found_text(req.name));
}

}  // namespace weft::gtk
