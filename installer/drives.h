// Paths in the old form ("C:\FALBRIX\") on this system's file tree: drive A
// is the folder the installer lies in (the distribution medium), drive C the
// user's home folder; every other letter is unmapped. Backslashes become
// slashes; names keep their case.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace falbrix::installer {

class Drives {
  public:
    Drives(std::filesystem::path a, std::filesystem::path c) : a_(std::move(a)), c_(std::move(c)) {}

    // The folder of a drive letter (either case), or nullopt when unmapped.
    std::optional<std::filesystem::path> Root(char letter) const;
    // The place of a path "X:\rest"; nullopt when it names no drive or an
    // unmapped one.
    std::optional<std::filesystem::path> Map(std::string_view path) const;

  private:
    std::filesystem::path a_, c_;
};

}  // namespace falbrix::installer
