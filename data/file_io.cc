#include "data/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

namespace falbrix {

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void Release() { fd_ = -1; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool ReadFully(int fd, std::uint8_t* data, std::size_t n, std::size_t& got) {
    got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, data + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

WriteSteps gSystemSteps;
WriteSteps* gSteps = &gSystemSteps;

bool WriteFully(int fd, const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        const long w = gSteps->Write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) return false;  // no progress: the device takes nothing more
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The identity of what fd has open is still what path names.
bool SameFile(int fd, const char* path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path, &named) == 0 && open.st_nlink > 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A write holds an exclusive lock on its temporary file from creation to
// rename; a process that dies loses its locks, so a temporary nobody holds
// is one a killed write left behind.
void RemoveStaleTemporaries(const std::filesystem::path& directory, const std::string& target) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryFor(name, target)) continue;
        const std::string path = it->path().string();
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && SameFile(fd.get(), path.c_str()))
            ::unlink(path.c_str());
    }
}

// Creates and locks a new temporary file for target; -1 when none can be made.
int CreateTemporary(const std::filesystem::path& directory, const std::string& target,
                    std::string& temp) {
    // A cleaner of another process may lock and remove a file between its
    // creation and our lock; then take another name.
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = (directory / ("." + target + ".XXXXXX")).string();
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX) == 0 && SameFile(fd, temp.c_str())) return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

FileReadError ReadWholeFile(const std::string& path, std::size_t maxBytes, FileBytes& out) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return FileReadError::kCannotOpen;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileReadError::kCannotOpen;
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return FileReadError::kTooLarge;
    // One byte more than the size shows a file that grew while being read.
    FileBytes data(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    if (!ReadFully(fd.get(), data.data(), data.size(), got)) return FileReadError::kReadFailed;
    if (got > maxBytes) return FileReadError::kTooLarge;
    data.resize(got);
    out = std::move(data);
    return FileReadError::kNone;
}

FileStream::~FileStream() {
    if (fd_ >= 0) ::close(fd_);
}

FileReadError FileStream::Open(const std::string& path, std::size_t maxBytes) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return FileReadError::kCannotOpen;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileReadError::kCannotOpen;
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return FileReadError::kTooLarge;
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd.get();
    fd.Release();
    path_ = path;
    size_ = static_cast<std::size_t>(st.st_size);
    offset_ = start_ = end_ = 0;
    failed_ = false;
    // Default-initialised: the reads fill it, and no more of it is touched
    // than a small file needs.
    if (!buffer_) buffer_.reset(new std::uint8_t[kBufferBytes]);
    return FileReadError::kNone;
}

bool FileStream::Fill(std::size_t n) {
    if (end_ - start_ >= n) return true;
    if (n > kBufferBytes || fd_ < 0 || failed_) return false;
    // What is left of the buffer moves to its front: at most one record.
    std::copy(buffer_.get() + start_, buffer_.get() + end_, buffer_.get());
    end_ -= start_;
    start_ = 0;
    while (end_ < n) {
        std::size_t got = 0;
        if (!ReadFully(fd_, buffer_.get() + end_, kBufferBytes - end_, got)) {
            failed_ = true;
            return false;
        }
        if (got == 0) return false;
        end_ += got;
    }
    return true;
}

std::span<const std::uint8_t> FileStream::Peek(std::size_t n) {
    Fill(n);
    return {buffer_.get() + start_, std::min(n, end_ - start_)};
}

bool FileStream::AtEnd() {
    return Remaining() == 0 && !Fill(1) && !failed_;
}

bool ReadFilePrefix(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    std::vector<std::uint8_t> data(maxBytes);
    std::size_t got = 0;
    if (!ReadFully(fd.get(), data.data(), data.size(), got)) return false;
    data.resize(got);
    out = std::move(data);
    return true;
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // Replace what a symbolic link points to, not the link itself.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::read_symlink(target, ec);
        if (ec) return false;
        target = resolved.is_absolute() ? resolved : target.parent_path() / resolved;
    }
    if (target.filename().empty()) return false;
    const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();

    mode_t mode = 0666;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }

    const std::string name = target.filename().string();
    RemoveStaleTemporaries(directory, name);
    std::string temp;
    Descriptor fd(CreateTemporary(directory, name, temp));
    if (fd.get() < 0) return false;
    // The descriptor, and with it the lock, stays open until the rename, so
    // no cleaner takes the finished file for a stale one.
    const bool written = WriteFully(fd.get(), data.data(), data.size()) &&
                         ::fchmod(fd.get(), mode) == 0 && gSteps->Sync(fd.get()) == 0;
    if (!written || gSteps->Rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    fd.Close();
    // Make the rename itself durable.
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

bool IsTemporaryFor(std::string_view fileName, std::string_view targetName) {
    constexpr std::size_t kRandom = 6;
    if (fileName.size() != targetName.size() + 2 + kRandom || fileName[0] != '.' ||
        fileName.substr(1, targetName.size()) != targetName ||
        fileName[targetName.size() + 1] != '.')
        return false;
    for (char c : fileName.substr(targetName.size() + 2))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

long WriteSteps::Write(int fd, const std::uint8_t* data, std::size_t n) {
    return ::write(fd, data, n);
}
int WriteSteps::Sync(int fd) {
    return ::fsync(fd);
}
int WriteSteps::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}

ScopedWriteSteps::ScopedWriteSteps(WriteSteps& steps) : previous_(gSteps) {
    gSteps = &steps;
}
ScopedWriteSteps::~ScopedWriteSteps() {
    gSteps = previous_;
}

}  // namespace falbrix
