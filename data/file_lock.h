// The mark of the one program that may write a portfolio file: an advisory
// lock (flock) held while the file is open in a window. The kernel drops it
// with the process, so a crash leaves nothing stale.
#pragma once

#include <string>

namespace falbrix {

class FileLock {
  public:
    enum class Result { kLocked, kHeldElsewhere, kNotLockable };

    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks the file path names now. On kLocked the lock held before, if
    // any, is released; otherwise it is kept. kNotLockable: the file cannot
    // be opened (missing, unreadable), so no one can hold it either.
    Result Acquire(const std::string& path);
    void Release();

    bool Held() const { return fd_ >= 0; }
    // Whether the lock held is on the file path names now (a save replaces
    // the file, so after one the lock is on the file that was replaced).
    bool Holds(const std::string& path) const;

  private:
    int fd_ = -1;
};

}  // namespace falbrix
