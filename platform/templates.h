// Dialog templates and menus are data: JSON resources built into the program,
// parsed once, looked up by their resource names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace falbrix::platform {

enum class ControlKind {
    Static,
    Edit,
    Button,
    Radio,
    CheckBox,
    ListBox,
    ComboBox,
    Picture,
    Frame,
    Icon,
    Bar,   // a progress bar: an outline filled from the left in its colour
    Chart  // a chart (platform/chart.h), drawn by the host
};

struct FontSpec {
    std::string face;
    int points = 0;  // 0: the dialog's font
};

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    int limit = 0;                            // edit fields: most characters, 0 for none
    bool password = false;
    bool isDefault = false;
    bool group = false;  // first radio button of a group
    bool vscroll = false;
    bool notify = false;
    bool hidden = false;
    bool border = false;  // static texts: drawn in a sunken box
    std::string align;
    std::string tooltip;
    std::string icon;   // icons; picture buttons: a picture other than 1000 + id
    std::string color;  // bars: the fill, "#rrggbb"
    FontSpec font;

    // Frames and icons only decorate; they never take part in lookups by id
    // when a real control has the same id.
    bool Decorative() const { return kind == ControlKind::Frame || kind == ControlKind::Icon; }
};

// How a window's frame behaves. The defaults are the fixed frame with a
// title bar that every dialog had before styles existed.
struct WindowStyle {
    bool resizable = false;  // the frame may grow beyond the template's size
    bool titleBar = true;    // false: a bare frame, closed by Escape and its buttons
    friend bool operator==(const WindowStyle&, const WindowStyle&) = default;
};

// The style in words for logs and reports: "fixed, title bar",
// "resizable, no title bar", ...
std::string DescribeStyle(const WindowStyle& style);

struct DialogTemplate {
    std::string name;
    std::string caption;
    int width = 0, height = 0;
    FontSpec font;
    std::string menu;
    std::string icon;
    WindowStyle style;  // keys "resizable" and "titleBar"
    std::vector<ControlTemplate> controls;

    // The control with this id, preferring a real control over a frame that
    // shares its id; nullptr when there is none.
    const ControlTemplate* Find(int id) const;
};

struct MenuItem {
    std::string text;
    int id = 0;
    bool separator = false;
    std::vector<MenuItem> items;  // a popup menu's items
};

struct MenuTemplate {
    std::string name;
    std::vector<MenuItem> menus;
};

// Parse errors name the resource and what is wrong; the program treats them
// as a build fault (the resources are part of the program).
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view json, std::string* error);
std::optional<MenuTemplate> ParseMenuTemplate(std::string_view json, std::string* error);

// The built-in templates and menus; a missing or broken one is a fault of the
// build, reported by an exception naming it.
const DialogTemplate& GetTemplate(std::string_view name);
const MenuTemplate& GetMenu(std::string_view name);

// Adds a template beside the built-in ones (tests use their own).
void RegisterTemplate(DialogTemplate dialogTemplate);

}  // namespace falbrix::platform
