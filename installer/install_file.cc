#include "installer/install_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace falbrix::installer {

namespace {

std::uint32_t WriteFailure(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG ? vif_OutOfSpace : vif_CannotCreate;
}

bool Newer(const struct stat& a, const struct stat& b) {
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// Copies everything from in to out; 0 or the failure's bits.
std::uint32_t CopyBytes(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return vif_CannotReadSrc;
        if (got == 0) return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return WriteFailure(errno);
            done += put;
        }
    }
}

}  // namespace

std::uint32_t InstallService::VerInstallFile(std::uint32_t flags, const std::string& srcFileName,
                                             const std::string& destFileName,
                                             const std::string& srcDir, const std::string& destDir,
                                             const std::string& curDir) const {
    const auto source = drives_.Map(srcDir);
    if (!source) return vif_CannotReadSrc;
    const auto target = drives_.Map(destDir);
    if (!target) return vif_CannotCreate;

    Fd in(::open((*source / srcFileName).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat from {};
    // A directory opens, but it is no file to install.
    if (in.get() < 0 || ::fstat(in.get(), &from) != 0 || S_ISDIR(from.st_mode))
        return vif_CannotReadSrc;

    // The present version. The service is always asked to leave a version in
    // another folder alone, so only the one it replaces matters.
    if (const auto current = drives_.Map(curDir)) {
        struct stat present {};
        if (::stat((*current / destFileName).c_str(), &present) == 0) {
            if (!(flags & viff_ForceInstall) && Newer(present, from)) return vif_SrcOld;
            if (S_ISREG(present.st_mode) && (present.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
                return vif_WriteProt;
        }
    }

    std::string temporary = (*target / "VERXXXXXX").string();
    Fd out(::mkstemp(temporary.data()));
    if (out.get() < 0) return WriteFailure(errno);
    std::uint32_t result = CopyBytes(in.get(), out.get());
    // The copy keeps the original's mode and times: a later install of the
    // same files finds them of the same age, not newer.
    if (result == 0 && ::fchmod(out.get(), from.st_mode & 07777) != 0) result = vif_CannotCreate;
    const struct timespec times[2] = {from.st_atim, from.st_mtim};
    if (result == 0 && ::futimens(out.get(), times) != 0) result = vif_CannotCreate;
    if (out.Close() != 0 && result == 0) result = WriteFailure(errno);
    if (result == 0 && ::rename(temporary.c_str(), (*target / destFileName).c_str()) != 0)
        result = vif_CannotRename;
    if (result != 0) ::unlink(temporary.c_str());
    return result;
}

}  // namespace falbrix::installer
