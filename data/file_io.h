// Whole-file reads with a size bound and atomic replacement of files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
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
// and the temporary file is removed.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data);

}  // namespace falbrix
