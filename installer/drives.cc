#include "installer/drives.h"

#include <string>

namespace falbrix::installer {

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
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return std::nullopt;
    auto root = Root(path[0]);
    if (!root) return std::nullopt;
    std::string rest(path.substr(3));
    for (char& ch : rest)
        if (ch == '\\') ch = '/';
    // "C:\\X" stays on drive C instead of becoming the absolute "/X".
    rest.erase(0, rest.find_first_not_of('/'));
    return *root / rest;
}

}  // namespace falbrix::installer
