// Whole-file reads with a size bound and atomic replacement of files.
#pragma once

#include <cstdint>
#include <memory>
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

// A regular file read front to back through one small buffer that is
// reused, for readers that decode as they read: only what they keep of it
// takes fresh memory. Its reads match ByteReader's, so one decoder serves
// an image in memory and a file.
class FileStream {
  public:
    static constexpr std::size_t kBufferBytes = std::size_t{256} << 10;

    FileStream() = default;
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens a regular file of at most maxBytes (by its size now).
    FileReadError Open(const std::string& path, std::size_t maxBytes);
    const std::string& Path() const { return path_; }
    std::size_t Size() const { return size_; }

    std::size_t Offset() const { return offset_; }
    // By the size at Open; a file cut short since makes a later read fail.
    std::size_t Remaining() const { return offset_ < size_ ? size_ - offset_ : 0; }
    bool Int16(std::int16_t& value) {
        std::span<const std::uint8_t> b;
        if (!Bytes(2, b)) return false;
        value = static_cast<std::int16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool Byte(std::uint8_t& value) {
        std::span<const std::uint8_t> b;
        if (!Bytes(1, b)) return false;
        value = b[0];
        return true;
    }
    // The next n bytes (at most kBufferBytes), valid until the next read;
    // false when the file ends before them. Inline: a load asks this twice
    // for every record.
    bool Bytes(std::size_t n, std::span<const std::uint8_t>& out) {
        if (end_ - start_ < n && !Fill(n)) return false;
        out = {buffer_.get() + start_, n};
        start_ += n;
        offset_ += n;
        return true;
    }
    // Up to n of the next bytes (fewer where the file ends), not consumed.
    std::span<const std::uint8_t> Peek(std::size_t n);
    // Whether nothing follows what was read: Remaining() is 0 and the file
    // did not grow since Open.
    bool AtEnd();
    // A read failed (the device, not the end of the file).
    bool Failed() const { return failed_; }

  private:
    // At least n bytes in the buffer unless the file ends first.
    bool Fill(std::size_t n);

    int fd_ = -1;
    std::string path_;
    std::size_t size_ = 0;
    std::size_t offset_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t start_ = 0;  // the next unread byte of the buffer
    std::size_t end_ = 0;    // one past the last byte read into it
    bool failed_ = false;
};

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
