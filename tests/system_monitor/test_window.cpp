// A small X client for the window tests: `test_window N [--no-pid]` opens N top-level windows,
// names its process in _NET_WM_PID as toolkits do (unless told not to) and waits to be ended.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::stoi(argv[1]) : 1;
    const bool with_pid = !(argc > 2 && std::strcmp(argv[2], "--no-pid") == 0);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char* name = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!atom) return 1;
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const std::string title = "test window " + std::to_string(i);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        if (with_pid) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(c, w);
    }
    xcb_flush(c);
    for (;;) pause();
}
