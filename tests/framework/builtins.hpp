// Shared pieces of the built-in plugin tests: a page helper that reports each call's outcome, image
// files made here, and reading GTK state of a window on the main thread.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace weft_test {

// Page script: call(cmd, args) answers "ok:<json>" or "err:<text>"; api(promise) the same for
// page API calls.
inline std::string call_script() {
    return report_script() + R"(<script>
const show = (p) => p.then((v) => 'ok:' + JSON.stringify(v === undefined ? null : v), (e) => 'err:' + e);
const call = (cmd, args) => show(weft.core.invoke(cmd, args || {}));
</script>)";
}

// A solid w x h picture in `format` ("png", "ico", "jpeg").
inline std::vector<std::uint8_t> encoded_image(int w, int h, const char* format) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* data = nullptr;
    gsize size = 0;
    const bool ok = std::string(format) == "jpeg"
                        ? gdk_pixbuf_save_to_buffer(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0), &data, &size, format,
                                                    nullptr, nullptr)
                        : gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, format, nullptr, nullptr);
    g_object_unref(pixbuf);
    std::vector<std::uint8_t> out;
    if (ok) out.assign(data, data + size);
    g_free(data);
    return out;
}

inline std::string js_bytes(const std::vector<std::uint8_t>& bytes) {
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) out += (i ? "," : "") + std::to_string(bytes[i]);
    return out + "]";
}

inline weft::WindowSpec page_window(const std::string& label, const std::string& page,
                                    weft::Size size = {640, 480}) {
    weft::WindowSpec spec;
    spec.label = label;
    spec.url = weft::app_url(page);
    spec.inner_size = size;
    return spec;
}

// Runs a command line and answers its standard output (empty when it failed; its errors are dropped).
inline std::string run_command(const std::string& command) {
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    if (!g_spawn_command_line_sync(command.c_str(), &out, &err, &status, nullptr)) return "";
    std::string text = out ? out : "";
    g_free(out);
    g_free(err);
    return g_spawn_check_wait_status(status, nullptr) ? text : "";
}

}  // namespace weft_test
