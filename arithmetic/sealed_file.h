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

#include "data/file_io.h"
#include "data/portfolio_file.h"

namespace falbrix {

// A fixed-length magic text that no plain file starts with (a plain file
// starts with the FileVersion type number).
inline constexpr std::array<std::uint8_t, 16> kSealedMagic = {
    'F', 'A', 'L', 'B', 'R', 'I', 'X', '-', 'S', 'E', 'A', 'L', 'E', 'D', 0x1A, 0};
inline constexpr std::uint16_t kSealedFormatVersion = 1;
inline constexpr std::size_t kSealSaltBytes = 16;
inline constexpr std::size_t kSealNonceBytes = 24;
inline constexpr std::size_t kSealCheckBytes = 16;
inline constexpr std::size_t kSealTagBytes = 16;
// Magic, format version, algorithm, opslimit, memlimit, salt, nonce, key check.
inline constexpr std::size_t kSealedHeaderSize =
    16 + 2 + 2 + 8 + 8 + kSealSaltBytes + kSealNonceBytes + kSealCheckBytes;
// The bounds of a sealed file: the empty portfolio sealed up to the largest
// plain file the format can describe, sealed.
inline constexpr std::size_t kMinSealedFileSize =
    kSealedHeaderSize + kEmptyPortfolioFileSize + kSealTagBytes;
inline constexpr std::size_t kMaxSealedFileSize =
    kSealedHeaderSize + kMaxPortfolioFileSize + kSealTagBytes;

// Argon2id costs: what a save writes, and the bounds a file's values must
// keep (below, a stolen file would be cheap to guess at; above, opening it
// would take the machine's memory or hours).
struct SealCosts {
    std::uint64_t opsLimit = 0;
    std::uint64_t memLimit = 0;
};
SealCosts DefaultSealCosts();  // MODERATE
SealCosts MinSealCosts();      // MODERATE
SealCosts MaxSealCosts();      // four times SENSITIVE

struct SealParameters {
    SealCosts costs;
    std::array<std::uint8_t, kSealSaltBytes> salt{};
};

// Whether the bytes start with the magic text: they are to be opened as a
// sealed file, whatever follows.
bool IsSealedImage(std::span<const std::uint8_t> image);

// The parameters of a sealed file's header; nullopt when the header is cut
// short, of another format version or algorithm, or its costs lie outside
// the bounds.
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

// The sealed file of a plain image; false when no nonce can be drawn or
// memory runs out. `sealed` holds nothing else afterwards.
bool SealImage(std::span<const std::uint8_t> plain, const SealKey& key,
               const SealParameters& parameters, FileBytes& sealed);

enum class UnsealOutcome { kOpened, kDamaged, kWrongKey };

// Opens a sealed file with a key derived from its parameters. kWrongKey
// when the key-check value differs (a wrong code), kDamaged when the header
// or the authentication fails. `plain` is filled only when it opened.
UnsealOutcome UnsealImage(std::span<const std::uint8_t> sealed, const SealKey& key,
                          FileBytes& plain);

// The access code of the session, in guarded memory: a fresh salt at every
// save needs the code at every save. Freed (and so wiped) when replaced,
// cleared or destroyed.
class SessionCode {
  public:
    SessionCode() = default;
    ~SessionCode();
    SessionCode(const SessionCode&) = delete;
    SessionCode& operator=(const SessionCode&) = delete;
    SessionCode(SessionCode&& other) noexcept;
    SessionCode& operator=(SessionCode&& other) noexcept;

    // False when no guarded memory can be had (the code is then cleared).
    bool Set(std::string_view code);
    void Clear();
    bool empty() const { return bytes_ == nullptr; }
    std::string_view View() const;

  private:
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace falbrix
