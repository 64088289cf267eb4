/*
 * Turns JSON text into dialog and menu templates and keeps the results by name. GetTemplate and
 * GetMenu go through Cached, which looks in the cache for its type and, on a miss, reads the
 * embedded text, parses it and stores the result. The parsers turn exceptions into nullopt plus an
 * error text; Cached turns that back into an exception naming the resource. RegisterTemplate
 * writes into the same cache, so a registered template is found before any resource is read.
 */
#include "platform/templates.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "resources/embedded.h"

namespace falbrix::platform {

namespace {

using Json = nlohmann::json;

// The match is exact: "Edit" with a capital gives nullopt, which ParseDialogTemplate makes a parse
// failure.
std::optional<ControlKind> KindOf(const std::string& s) {
    static const std::map<std::string, ControlKind> kinds = {
        {"static", ControlKind::Static},     {"edit", ControlKind::Edit},
        {"button", ControlKind::Button},     {"radio", ControlKind::Radio},
        {"checkbox", ControlKind::CheckBox}, {"listbox", ControlKind::ListBox},
        {"combobox", ControlKind::ComboBox}, {"picture", ControlKind::Picture},
        {"frame", ControlKind::Frame},       {"icon", ControlKind::Icon},
        {"bar", ControlKind::Bar},           {"chart", ControlKind::Chart},
    };
    const auto it = kinds.find(s);
    if (it == kinds.end()) return std::nullopt;
    return it->second;
}

// Anything but an object, such as the null passed when the key is absent, gives an empty face and
// 0 points instead of an error.
FontSpec FontOf(const Json& j) {
    FontSpec f;
    if (j.is_object()) {
        f.face = j.value("face", "");
        f.points = j.value("points", 0);
    }
    return f;
}

// Calls itself for the entries under "items", so menus nest to any depth and keep the order of the
// resource. Every key is optional: {"separator": true} alone gives an item with no text and id 0.
MenuItem MenuItemOf(const Json& j) {
    MenuItem item;
    item.separator = j.value("separator", false);
    item.text = j.value("text", "");
    item.id = j.value("id", 0);
    if (j.contains("items"))
        for (const Json& sub : j.at("items")) item.items.push_back(MenuItemOf(sub));
    return item;
}

}  // namespace

std::string DescribeStyle(const WindowStyle& style) {
    return std::string(style.resizable ? "resizable" : "fixed") +
           (style.titleBar ? ", title bar" : ", no title bar");
}

const ControlTemplate* DialogTemplate::Find(int id) const {
    const ControlTemplate* decorative = nullptr;
    // A frame with id 5 listed before an edit field with id 5 is only remembered; the search goes
    // on and returns the edit field.
    for (const ControlTemplate& c : controls) {
        if (c.id != id) continue;
        if (!c.Decorative()) return &c;
        if (!decorative) decorative = &c;
    }
    return decorative;
}

// at() throws for a missing key while value() fills in a default, so name, width, height, controls
// and each control's id and kind are required and the rest is optional. A string where a number
// belongs throws either way, and the half-built template is dropped.
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view json, std::string* error) {
    try {
        const Json j = Json::parse(json);
        DialogTemplate t;
        t.name = j.at("name").get<std::string>();
        t.caption = j.value("caption", "");
        t.width = j.at("width").get<int>();
        t.height = j.at("height").get<int>();
        t.font = FontOf(j.value("font", Json()));
        t.menu = j.value("menu", "");
        t.icon = j.value("icon", "");
        // A style of the wrong type ("ja", 1) fails the parse: value() throws.
        t.style.resizable = j.value("resizable", false);
        t.style.titleBar = j.value("titleBar", true);
        for (const Json& c : j.at("controls")) {
            ControlTemplate ct;
            ct.id = c.at("id").get<int>();
            const auto kind = KindOf(c.at("kind").get<std::string>());
            // Caught below like the library's own errors. dump() keeps the JSON quotes, so the
            // text reads: unknown control kind "slider".
            if (!kind) throw std::runtime_error("unknown control kind " + c.at("kind").dump());
            ct.kind = *kind;
            ct.text = c.value("text", "");
            ct.x = c.value("x", 0);
            ct.y = c.value("y", 0);
            ct.width = c.value("width", 0);
            ct.height = c.value("height", 0);
            ct.limit = c.value("limit", 0);
            ct.password = c.value("password", false);
            ct.isDefault = c.value("default", false);
            ct.group = c.value("group", false);
            ct.vscroll = c.value("vscroll", false);
            ct.notify = c.value("notify", false);
            ct.hidden = c.value("hidden", false);
            ct.border = c.value("border", false);
            ct.align = c.value("align", "");
            ct.tooltip = c.value("tooltip", "");
            ct.icon = c.value("icon", "");
            ct.color = c.value("color", "");
            ct.font = FontOf(c.value("font", Json()));
            t.controls.push_back(std::move(ct));
        }
        return t;
    } catch (const std::exception& e) {
        // Callers that do not need the reason may pass null.
        if (error) *error = e.what();
        return std::nullopt;
    }
}

std::optional<MenuTemplate> ParseMenuTemplate(std::string_view json, std::string* error) {
    try {
        const Json j = Json::parse(json);
        MenuTemplate m;
        m.name = j.at("name").get<std::string>();
        for (const Json& menu : j.at("menus")) m.menus.push_back(MenuItemOf(menu));
        return m;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

namespace {

template <class T>
struct Cache {
    std::mutex mutex;
    std::map<std::string, T, std::less<>> entries;
};

template <class T>
Cache<T>& CacheOf() {
    // One instance for each T, so dialogs and menus have separate maps and locks.
    static Cache<T> cache;
    return cache;
}

// The returned reference outlives the lock: map entries do not move when others are added, and
// nothing here erases one. The lock is held while parsing, so threads asking for the same name
// parse it once; parse must not come back here for the same T, because the mutex is not recursive.
template <class T, class Parse>
const T& Cached(std::string_view folder, std::string_view name, Parse parse) {
    Cache<T>& c = CacheOf<T>();
    const std::lock_guard<std::mutex> lock(c.mutex);
    auto& cache = c.entries;
    const std::string key = std::string(folder) + "/" + std::string(name);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    const auto text = resources::EmbeddedText(key + ".json");
    // This throw and the one below leave before the emplace, so a failure is not cached and the
    // next call tries again.
    if (!text) throw std::runtime_error("missing resource " + key);
    std::string error;
    auto parsed = parse(*text, &error);
    if (!parsed) throw std::runtime_error("broken resource " + key + ": " + error);
    return cache.emplace(key, std::move(*parsed)).first->second;
}

}  // namespace

const DialogTemplate& GetTemplate(std::string_view name) {
    return Cached<DialogTemplate>("templates", name, ParseDialogTemplate);
}

const MenuTemplate& GetMenu(std::string_view name) {
    return Cached<MenuTemplate>("menus", name, ParseMenuTemplate);
}

void RegisterTemplate(DialogTemplate dialogTemplate) {
    Cache<DialogTemplate>& c = CacheOf<DialogTemplate>();
    const std::lock_guard<std::mutex> lock(c.mutex);
    // Built before the move, which may empty the name. An existing entry is overwritten in place,
    // so references from earlier GetTemplate calls then show the new template.
    const std::string key = "templates/" + dialogTemplate.name;
    c.entries.insert_or_assign(key, std::move(dialogTemplate));
}

}  // namespace falbrix::platform
