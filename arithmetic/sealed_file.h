// The sealed form of a protected portfolio file: a fixed header, then the
// plain file image encrypted and authenticated with XChaCha20-Poly1305, the
// header bound in as associated data. The layout is in docs/file-format.md.
//
// The key comes from the access code by Argon2id, which takes about a
// second and a quarter of a GiB; deriving it (DeriveSealKey) is kept apart
// from sealing and opening with it (SealImage, UnsealImage), which take
// milliseconds, so that tests and fuzzing can run the keyed path alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "data/file_io.h"
#include "data/portfolio_file.h"

namespace falbrix {

// A fixed-length magic text that no plain file starts with (a plain file
// starts with the FileVersion type number).
inline constexpr std::array<std::uint8_t, 16> kSealedMagic = {
    'F', 'A', 'L', 'B', 'R', 'I', 'X', '-', 'S', 'E', 'A', 'L', 'E', 'D', 0x1A, 0};
// Version 2 ends the header with a checksum of all before it, so that a
// damaged salt or key check is not taken for a wrong code; version-1 files
// (without it) still open.
inline constexpr std::uint16_t kSealedFormatVersion = 2;
inline constexpr std::uint16_t kSealedFormatVersion1 = 1;
// Version 3 has the header of version 2 and carries the portfolio's own
// price archive after the portfolio image (SealedBody); a portfolio without
// one is still written in version 2.
inline constexpr std::uint16_t kSealedFormatVersion3 = 3;
inline constexpr std::size_t kSealSaltBytes = 16;
inline constexpr std::size_t kSealNonceBytes = 24;
inline constexpr std::size_t kSealCheckBytes = 16;
inline constexpr std::size_t kSealChecksumBytes = 32;  // BLAKE2b-256
inline constexpr std::size_t kSealTagBytes = 16;
// Magic, format version, algorithm, opslimit, memlimit, salt, nonce, key
// check; then, from version 2, the header checksum.
inline constexpr std::size_t kSealedHeaderSize1 =
    16 + 2 + 2 + 8 + 8 + kSealSaltBytes + kSealNonceBytes + kSealCheckBytes;
inline constexpr std::size_t kSealedHeaderSize = kSealedHeaderSize1 + kSealChecksumBytes;
// The archive a version-3 body carries: an SQLite database image of at most
// this many bytes (a sealed portfolio's twenty years of daily prices take a
// tenth of it), then its length (8 bytes, little-endian) and "FBXA".
inline constexpr std::size_t kMaxSealedArchiveBytes = std::size_t{256} << 20;
inline constexpr std::size_t kSealedArchiveTrailerBytes = 8 + 4;
// The most plain bytes a sealed file of a version holds.
constexpr std::size_t MaxSealedPlainSize(std::uint16_t version) {
    return version == kSealedFormatVersion3
               ? kMaxPortfolioFileSize + kMaxSealedArchiveBytes + kSealedArchiveTrailerBytes
               : kMaxPortfolioFileSize;
}
// The bounds of a sealed file of any version: the empty portfolio sealed in
// the shorter header up to the largest plain file the format can describe,
// sealed in the longer one, with the largest archive. Each version's own
// bounds are checked on reading (kMaxSealedFileSize2: that of versions 1 and 2).
inline constexpr std::size_t kMinSealedFileSize =
    kSealedHeaderSize1 + kEmptyPortfolioFileSize + kSealTagBytes;
inline constexpr std::size_t kMaxSealedFileSize2 =
    kSealedHeaderSize + kMaxPortfolioFileSize + kSealTagBytes;
inline constexpr std::size_t kMaxSealedFileSize =
    kSealedHeaderSize + MaxSealedPlainSize(kSealedFormatVersion3) + kSealTagBytes;

// Argon2id costs: what a save writes, and the bounds a file's values must
// keep (below, a stolen file would be cheap to guess at; above what any
// writer of the format gives, opening it would take the machine's memory
// and minutes before the code could even be checked).
struct SealCosts {
    std::uint64_t opsLimit = 0;
    std::uint64_t memLimit = 0;
};
SealCosts DefaultSealCosts();  // MODERATE
SealCosts MinSealCosts();      // MODERATE
SealCosts MaxSealCosts();      // SENSITIVE

struct SealParameters {
    SealCosts costs;
    std::array<std::uint8_t, kSealSaltBytes> salt{};
    // The version a file was read in or is written in; saves write the
    // current one, the earlier one is written only to test its reading.
    std::uint16_t formatVersion = kSealedFormatVersion;
};

// The checksum that ends a version-2 header, over the header before it.
std::array<std::uint8_t, kSealChecksumBytes> SealedHeaderChecksum(
    std::span<const std::uint8_t, kSealedHeaderSize1> headerBefore);

bool IsSealedImage(std::span<const std::uint8_t> image);

// The parameters of a sealed file; nullopt when it cannot be one: the
// header cut short, of another format version or algorithm, its checksum
// wrong (version 2), its costs outside the bounds, or the file shorter or
// longer than any sealed file of its version. All of it is checked here,
// before a key is derived: a hostile header must not cost a derivation.
std::optional<SealParameters> ReadSealParameters(std::span<const std::uint8_t> image);

// Default costs and a fresh salt from the random source in place; nullopt
// when it gives none.
std::optional<SealParameters> FreshSealParameters();

// The cipher key and the key-check value, in guarded memory (locked, wiped
// when freed). Empty until derived.
class SealKey {
  public:
    static constexpr std::size_t kKeyBytes = 32;

    SealKey();
    ~SealKey();
    SealKey(const SealKey&) = delete;
    SealKey& operator=(const SealKey&) = delete;
    SealKey(SealKey&& other) noexcept;
    SealKey& operator=(SealKey&& other) noexcept;

    // Splits the output of the derivation into the cipher key and the check
    // value (two BLAKE2b-based subkeys); false when no memory can be had.
    bool FromDerived(std::span<const std::uint8_t, kKeyBytes> derived);
    bool empty() const { return !ready_; }
    const std::uint8_t* cipherKey() const { return bytes_; }
    const std::uint8_t* check() const { return bytes_ + kKeyBytes; }

  private:
    std::uint8_t* bytes_ = nullptr;
    bool ready_ = false;
};

// Argon2id (the derivation in place) over the code (cp1252 bytes) with the
// parameters' salt and costs; false when it cannot be done.
bool DeriveSealKey(std::string_view code, const SealParameters& parameters, SealKey& key);

// The sealed file of a plain image, in the parameters' format version,
// under a fresh nonce; false when no nonce can be drawn or memory runs out.
// `sealed` holds nothing else afterwards.
bool SealImage(std::span<const std::uint8_t> plain, const SealKey& key,
               const SealParameters& parameters, FileBytes& sealed);

// The plain body of a version-3 file: the portfolio image, the archive
// image, the archive's length and "FBXA".
std::vector<std::uint8_t> SealedBody(std::span<const std::uint8_t> portfolio,
                                     std::span<const std::uint8_t> archive);
struct SealedBodyParts {
    std::span<const std::uint8_t> portfolio;
    std::span<const std::uint8_t> archive;  // empty in versions 1 and 2
};
// The parts of an opened body of the given version; nullopt when a
// version-3 trailer is missing or names more bytes than there are.
std::optional<SealedBodyParts> SplitSealedBody(std::span<const std::uint8_t> plain,
                                               std::uint16_t version);

enum class UnsealOutcome { kOpened, kDamaged, kWrongKey };

// Opens a sealed file with a key derived from its parameters. kWrongKey
// when the key-check value differs (a wrong code), kDamaged when the header
// or the authentication fails. `plain` is filled only when it opened.
UnsealOutcome UnsealImage(std::span<const std::uint8_t> sealed, const SealKey& key,
                          FileBytes& plain);

// Turns core dumps off for the rest of the process: a sealed portfolio's
// plain form and key are in its memory. Nothing turns them on again.
void ForbidCoreDumps();

// The key of the portfolio in memory, with the salt and costs it was
// derived under, in guarded memory: every save seals with it under a fresh
// nonce, without a derivation. A new key (and salt) only for a new code.
class SessionKey {
  public:
    SessionKey() = default;
    SessionKey(SessionKey&&) noexcept = default;
    SessionKey& operator=(SessionKey&&) noexcept = default;

    // A fresh salt and the key of `code` under it; false when no salt or key
    // can be had, and the key held before stays. Turns core dumps off.
    bool Derive(std::string_view code);
    // The key that opened a sealed file, with the file's salt and costs.
    void Take(const SealParameters& parameters, SealKey key);
    void Clear();
    bool empty() const { return key_.empty(); }
    const SealParameters& parameters() const { return parameters_; }
    const SealKey& key() const { return key_; }

  private:
    SealParameters parameters_;
    SealKey key_;
};

// A text in guarded memory (locked, wiped when freed): a code had once and
// given again. Freed when replaced, cleared or destroyed.
class GuardedText {
  public:
    GuardedText() = default;
    ~GuardedText();
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;
    GuardedText(GuardedText&& other) noexcept;
    GuardedText& operator=(GuardedText&& other) noexcept;

    // False when no guarded memory can be had (the text is then cleared).
    bool Set(std::string_view text);
    void Clear();
    bool empty() const { return bytes_ == nullptr; }
    std::string_view View() const;

  private:
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace falbrix
