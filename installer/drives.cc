/*
 * Checks a drive path level by level before any of it reaches the file system, then appends the
 * accepted parts to the folder of its drive. A refusal at any step gives nullopt, never a partial
 * path.
 */
#include "installer/drives.h"

namespace falbrix::installer {

namespace {

bool PlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char ch : name) {
        // Where char is signed, a byte such as 0xE4 would be negative and wrongly count as a
        // control character below 0x20.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '/' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

}  // namespace

bool NamesDrive(std::string_view path) {
    return path.size() >= 3 && path[1] == ':' && path[2] == '\\';
}

std::optional<OldPath> SplitPath(std::string_view path) {
    if (!NamesDrive(path)) return std::nullopt;
    OldPath parts;
    parts.drive = path[0];
    std::string_view rest = path.substr(3);
    // "C:\A\B\X.DAT" gives the levels A and B and leaves X.DAT as the name. In "C:\A\\X.DAT" the
    // doubled backslash makes an empty level, which is refused.
    for (std::size_t slash; (slash = rest.find('\\')) != std::string_view::npos;) {
        const std::string_view level = rest.substr(0, slash);
        if (!PlainName(level)) return std::nullopt;
        parts.levels.emplace_back(level);
        rest.remove_prefix(slash + 1);
    }
    if (!rest.empty() && !PlainName(rest)) return std::nullopt;
    parts.name = rest;
    return parts;
}

std::optional<std::filesystem::path> Drives::Root(char letter) const {
    switch (letter) {
        case 'A':
        case 'a':
            return a_;
        case 'C':
        case 'c':
            return c_;
        default:
            return std::nullopt;
    }
}

std::optional<std::filesystem::path> Drives::Map(std::string_view path) const {
    const auto parts = SplitPath(path);
    if (!parts) return std::nullopt;
    auto place = Root(parts->drive);
    if (!place) return std::nullopt;
    for (const std::string& level : parts->levels) *place /= level;
    // An empty name keeps the closing separator: the path names a folder.
    *place /= parts->name;
    return place;
}

}  // namespace falbrix::installer
