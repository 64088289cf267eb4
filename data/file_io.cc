#include "data/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool WriteFully(int fd, const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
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

    std::string temp = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0) return false;
    const bool written = WriteFully(fd.get(), data.data(), data.size()) &&
                         ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0 && fd.Close();
    if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

}  // namespace falbrix
