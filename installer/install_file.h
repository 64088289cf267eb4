// The install service: copies one file into a target folder the safe way
// (a temporary file in the target folder, then a rename), keeps the file's
// mode and times, never replaces a file by an older one, and answers with
// the old version library's result bits.
#pragma once

#include <cstdint>
#include <string>

#include "installer/drives.h"

namespace falbrix::installer {

// Flags of the call.
inline constexpr std::uint32_t viff_ForceInstall = 0x0001;
inline constexpr std::uint32_t viff_DontDeleteOld = 0x0002;

// Result bits; 0 is a file installed.
inline constexpr std::uint32_t vif_TempFile = 0x0001;
inline constexpr std::uint32_t vif_Mismatch = 0x0002;
inline constexpr std::uint32_t vif_SrcOld = 0x0004;
inline constexpr std::uint32_t vif_DiffLang = 0x0008;
inline constexpr std::uint32_t vif_DiffCodePg = 0x0010;
inline constexpr std::uint32_t vif_DiffType = 0x0020;
inline constexpr std::uint32_t vif_WriteProt = 0x0040;
inline constexpr std::uint32_t vif_FileInUse = 0x0080;
inline constexpr std::uint32_t vif_OutOfSpace = 0x0100;
inline constexpr std::uint32_t vif_AccessViolation = 0x0200;
inline constexpr std::uint32_t vif_SharingViolation = 0x0400;
inline constexpr std::uint32_t vif_CannotCreate = 0x0800;
inline constexpr std::uint32_t vif_CannotDelete = 0x1000;
inline constexpr std::uint32_t vif_CannotRename = 0x2000;
inline constexpr std::uint32_t vif_CannotDeleteCur = 0x4000;
inline constexpr std::uint32_t vif_OutOfMemory = 0x8000;
inline constexpr std::uint32_t vif_CannotReadSrc = 0x10000;
inline constexpr std::uint32_t vif_CannotReadDst = 0x20000;
inline constexpr std::uint32_t vif_BuffTooSmall = 0x40000;

class InstallService {
  public:
    explicit InstallService(Drives drives) : drives_(std::move(drives)) {}
    const Drives& drives() const { return drives_; }

    // Installs srcDir + srcFileName as destDir + destFileName; the present
    // version is looked for in curDir. The folders are in the old form with
    // a closing backslash. A file that cannot be read, a directory, a newer
    // or write-protected target, and every failure of the copy leave the
    // target as it was and are answered by their bits; no temporary file is
    // left behind.
    std::uint32_t VerInstallFile(std::uint32_t flags, const std::string& srcFileName,
                                 const std::string& destFileName, const std::string& srcDir,
                                 const std::string& destDir, const std::string& curDir) const;

  private:
    Drives drives_;
};

}  // namespace falbrix::installer
