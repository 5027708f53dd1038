// Through XCB on a connection of our own: its errors come back with each reply, so a window that
// closes while it is asked about costs nothing, and no process-wide X error handler (which the
// toolkit owns) is touched.
#include "platform/top_level_windows.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tavro::platform {

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
struct FreeReply {
    void operator()(void* r) const { std::free(r); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name),
                              nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit items of a property, read whole.
std::vector<std::uint32_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    std::vector<std::uint32_t> out;
    std::uint32_t offset = 0;
    for (;;) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, offset, 4096), nullptr));
        if (!reply || reply->format != 32 || reply->type != type) return out;
        const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        out.insert(out.end(), items, items + count);
        if (reply->bytes_after == 0) return out;
        offset += static_cast<std::uint32_t>(count);
    }
}

}  // namespace

std::vector<std::uint32_t> top_level_window_pids() {
    std::vector<std::uint32_t> pids;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return pids;
    int screen_number = 0;
    std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(display, &screen_number));
    if (!c || xcb_connection_has_error(c.get())) return pids;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return pids;

    const xcb_atom_t client_list = atom(c.get(), "_NET_CLIENT_LIST");
    const xcb_atom_t wm_pid = atom(c.get(), "_NET_WM_PID");
    if (client_list == XCB_ATOM_NONE || wm_pid == XCB_ATOM_NONE) return pids;
    const auto windows = property(c.get(), screens.data->root, client_list, XCB_ATOM_WINDOW);

    // All requests first, then the replies: one round trip for the whole list.
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) cookies.push_back(xcb_get_property(c.get(), 0, w, wm_pid, XCB_ATOM_CARDINAL, 0, 1));
    for (auto cookie : cookies) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c.get(), cookie, nullptr));
        if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL || xcb_get_property_value_length(reply.get()) < 4)
            continue;
        const std::uint32_t pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        if (std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
    }
    return pids;
}

}  // namespace tavro::platform
