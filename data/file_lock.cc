/*
 * Owns a lock through an open descriptor: fd_ is -1 when none is held, and closing it gives the
 * lock up. Acquire works on a local descriptor and changes fd_ only after success. Holds compares
 * device and inode, not names.
 */
#include "data/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace falbrix {

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::Result FileLock::Acquire(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO could wait for a writer before fstat rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Result::kNotLockable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result::kNotLockable;
    }
    int r;
    do {
        // A file this object already holds conflicts with its own second open, giving
        // kHeldElsewhere.
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // Read errno before close can overwrite it.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::kHeldElsewhere : Result::kNotLockable;
    }
    Release();
    fd_ = fd;
    return Result::kLocked;
}

void FileLock::Release() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

bool FileLock::Holds(const std::string& path) const {
    struct stat held {
    }, named{};
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace falbrix
