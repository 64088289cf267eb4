// Paths in the old form ("C:\FALBRIX\") on this system's file tree: drive A
// is the folder the installer lies in (the distribution medium), drive C the
// user's home folder; every other letter is unmapped. Backslashes separate
// the levels; names keep their case.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace falbrix::installer {

// A path in the old form taken apart: "X:\" and the levels, each closed by
// a backslash, then the name after the last backslash.
struct OldPath {
    char drive = 0;
    std::vector<std::string> levels;
    std::string name;  // empty when the path names a folder ("C:\FALBRIX\")
};

// True when the path begins with a drive ("X:\").
bool NamesDrive(std::string_view path);

// The path taken apart; nullopt when it names no drive or when a level or
// the name is no plain name of this file tree: an empty level, "." or "..",
// or a name holding "/" or a control character. Such a name would lead
// elsewhere than the levels say, even off the drive.
std::optional<OldPath> SplitPath(std::string_view path);

class Drives {
  public:
    Drives(std::filesystem::path a, std::filesystem::path c) : a_(std::move(a)), c_(std::move(c)) {}

    // The folder of a drive letter (either case), or nullopt when unmapped.
    std::optional<std::filesystem::path> Root(char letter) const;
    // The place of a path: its drive's folder, then its levels and name.
    // nullopt when SplitPath refuses the path or the drive is unmapped. This
    // is the one mapping: the copy dialog's check walks the same levels.
    std::optional<std::filesystem::path> Map(std::string_view path) const;

  private:
    std::filesystem::path a_, c_;
};

}  // namespace falbrix::installer
