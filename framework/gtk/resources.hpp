// Resources with numeric ids that pages make through the built-in plugins: images, menus with their
// items, and tray icons. Images, menus and items belong to the document that made them and go with
// it; tray icons live until removed or until the application ends. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "weft/invoke.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkMenuShell GtkMenuShell;
typedef struct _AppIndicator AppIndicator;

namespace weft {
class AppImpl;
class WindowImpl;

namespace gtk {

// The document a resource belongs to.
struct Owner {
    std::weak_ptr<WindowImpl> window;
    std::uint64_t document = 0;
    bool current() const;  // the window is open and still shows that document
};

struct Image {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows from the top
};

struct Accelerator {
    std::string text;  // as given, "CmdOrCtrl+Shift+S"
    unsigned key = 0;  // GDK key value
    unsigned mods = 0; // GdkModifierType
};

enum class ItemKind { Menu, Submenu, Normal, Check, Icon, Separator, Predefined };

struct MenuItem {
    ItemKind kind = ItemKind::Normal;
    std::uint64_t rid = 0;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<Accelerator> accelerator;
    std::shared_ptr<Image> icon;
    std::string predefined;                       // the predefined item's name
    std::vector<std::shared_ptr<MenuItem>> items;  // a menu's or submenu's children
    std::optional<std::uint64_t> handler;          // the page's listener for clicks
    Owner owner;
};

struct Tray {
    std::uint64_t rid = 0;
    std::string id;
    AppIndicator* indicator = nullptr;
    GtkWidget* gtk_menu = nullptr;  // the indicator's menu, built from `menu` (empty without one)
    std::shared_ptr<MenuItem> menu;
    std::string title, tooltip;
    bool visible = true;
    bool menu_on_left_click = true;
    std::optional<std::string> temp_dir;  // where icon files go; the application's own when unset
    std::string icon_file;
    std::optional<std::uint64_t> handler;
    Owner owner;  // the document that receives the icon's clicks
};

using Resource = std::variant<std::shared_ptr<Image>, std::shared_ptr<MenuItem>, std::shared_ptr<Tray>>;

// A shown menu: a bar of a window, a tray icon's menu, or an open pop-up, rebuilt from its model.
struct MenuView {
    enum class Kind { Bar, Tray, Popup } kind = Kind::Bar;
    std::shared_ptr<MenuItem> root;
    GtkMenuShell* shell = nullptr;
    std::weak_ptr<WindowImpl> window;  // the window its predefined items and accelerators act on
};

class Resources {
public:
    struct Entry {
        Resource resource;
        Owner owner;
        bool app_wide = false;  // tray icons: any granted document may use them
    };

    std::uint64_t add(Resource resource, Owner owner, bool app_wide);
    // The resource `rid` if the caller's document may use it: its own, or an application-wide one.
    Result<Resource> find(std::uint64_t rid, const WindowImpl& caller);
    bool remove(std::uint64_t rid);

    struct WindowMenu {
        std::weak_ptr<WindowImpl> window;
        std::shared_ptr<MenuItem> menu;
    };

    std::map<std::uint64_t, Entry> table;
    std::vector<WindowMenu> window_menus;
    std::shared_ptr<MenuItem> app_menu;
    std::vector<std::shared_ptr<MenuView>> views;

private:
    std::uint64_t next_ = 1;
};

// The application's table, made on first use; `existing` answers null before.
Resources& resources(AppImpl& app);
Resources* existing_resources(AppImpl& app);
Owner owner_of(WindowImpl& caller);
std::string unknown_rid_text(std::uint64_t rid);

// Delivers a click to the listener `handler` of the owner's document, if it still shows.
void deliver_to(const Owner& owner, std::uint64_t handler, const std::string& event, const Json& payload);

// An image argument: an image id, or an object {rgba, width, height}.
Result<std::shared_ptr<Image>> image_arg(Resources& r, const WindowImpl& caller, const Json& value);
std::string unknown_kind_text(std::uint64_t rid, std::string_view kind);

// Menus shown in windows and trays (plugin_menu_view.cpp).
void rebuild_views(AppImpl& app);
void refresh_bar(AppImpl& app, WindowImpl& w);
Status popup_menu(AppImpl& app, const std::shared_ptr<MenuItem>& menu, WindowImpl& w, std::optional<std::pair<double, double>> at);
Result<Accelerator> parse_accelerator(const std::string& text);

// Tray icons (plugin_tray.cpp).
void drop_tray(AppImpl& app, Tray& tray);
void set_tray_menu(AppImpl& app, Tray& tray, std::shared_ptr<MenuItem> menu);

// The window's document changed or the window went: its resources and bars go (plugin_resources.cpp).
void document_gone(WindowImpl& w);
// The last window went: everything goes, tray icons included.
void drop_all_resources(AppImpl& app);

}  // namespace gtk
}  // namespace weft
