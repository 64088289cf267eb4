// Whole-file reads with a size bound and atomic replacement of files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/large_block_allocator.h"

namespace falbrix {

using FileBytes = std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>>;

enum class FileReadError { kNone, kCannotOpen, kTooLarge, kReadFailed };

// Reads a whole file of at most maxBytes; a larger file is refused before
// anything is allocated for it.
FileReadError ReadWholeFile(const std::string& path, std::size_t maxBytes, FileBytes& out);

// Reads at most maxBytes from the start of a file (false when it cannot be opened).
bool ReadFilePrefix(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out);

// Writes data to a temporary file in the target's directory, flushes it to
// disk and renames it over the target, so a reader sees the old file or the
// new one, never a half-written one. On failure the old file is untouched
// and the temporary file is removed. Temporaries of the same target that
// earlier writes left (a killed process cannot remove its own) are removed
// first, unless a running write still holds them.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data);

// The name of a temporary file WriteFileAtomically uses for a target named
// targetName: "." + targetName + "." and six characters.
bool IsTemporaryFor(std::string_view fileName, std::string_view targetName);

// The steps of a write that can fail on a full disk or a failing device.
// Tests put a stand-in in place to fail one of them.
class WriteSteps {
  public:
    virtual ~WriteSteps() = default;
    virtual long Write(int fd, const std::uint8_t* data, std::size_t n);
    virtual int Sync(int fd);
    virtual int Rename(const char* from, const char* to);
};

// Puts steps in place for the lifetime of the object (tests).
class ScopedWriteSteps {
  public:
    explicit ScopedWriteSteps(WriteSteps& steps);
    ~ScopedWriteSteps();
    ScopedWriteSteps(const ScopedWriteSteps&) = delete;
    ScopedWriteSteps& operator=(const ScopedWriteSteps&) = delete;

  private:
    WriteSteps* previous_;
};

}  // namespace falbrix
