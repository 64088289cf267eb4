/*
 * Turns a plain portfolio image into a sealed file and back, and keeps keys and texts in
 * libsodium's guarded memory. A save goes from FreshSealParameters through DeriveSealKey to
 * SealImage; opening reads the parameters first, derives the key from them, then calls
 * UnsealImage, and SplitSealedBody takes the plain body apart. SessionKey holds the key with the
 * salt and costs it belongs to, so that later saves skip the derivation. Key derivation and random
 * bytes come from whichever sources are currently installed, while hashing, subkeys and the cipher
 * are called in libsodium directly.
 */
#include "arithmetic/sealed_file.h"

#include <sodium.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "arithmetic/access_code.h"

namespace falbrix {

namespace {

constexpr std::size_t kVersionAt = 16;
constexpr std::size_t kAlgorithmAt = 18;
constexpr std::size_t kOpsAt = 20;
constexpr std::size_t kMemAt = 28;
constexpr std::size_t kSaltAt = 36;
// The offsets chain from here: the nonce is at 36 + 16 = 52, the key check at 52 + 24 = 76 and the
// checksum at 76 + 16 = 92, which is also where a version-1 header ends. Changing one size moves
// all that follow it, and files already written could no longer be read.
constexpr std::size_t kNonceAt = kSaltAt + kSealSaltBytes;
constexpr std::size_t kCheckAt = kNonceAt + kSealNonceBytes;
constexpr std::size_t kChecksumAt = kCheckAt + kSealCheckBytes;
static_assert(kChecksumAt == kSealedHeaderSize1);
static_assert(kChecksumAt + kSealChecksumBytes == kSealedHeaderSize);
// The sizes in the header are written out as plain numbers there; these checks stop the build if
// one departs from what the libsodium calls below read or write.
static_assert(kSealChecksumBytes == crypto_generichash_BYTES);
static_assert(kSealNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kSealTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kSealSaltBytes == crypto_pwhash_SALTBYTES);
static_assert(SealKey::kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(SealKey::kKeyBytes == crypto_kdf_KEYBYTES);

// The subkeys of the derived key: one encrypts, one is shown in the header
// so that a wrong code tells itself apart from a damaged file.
constexpr char kSubkeyContext[crypto_kdf_CONTEXTBYTES] = {'F', 'b', 'x', 'S', 'e', 'a', 'l', '1'};
// The two numbers and the context are inputs to the subkey derivation. Changing one of them gives
// other subkeys for the same code, and existing files would no longer open.
constexpr std::uint64_t kCipherSubkey = 1;
constexpr std::uint64_t kCheckSubkey = 2;

// Little-endian on every machine: the loop starts at the highest byte, so the bytes 2C 01 followed
// by six zeros give 0x012C = 300.
std::uint64_t Read64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void Write64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Write16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

bool KnownVersion(std::uint16_t version) {
    return version == kSealedFormatVersion1 || version == kSealedFormatVersion ||
           version == kSealedFormatVersion3;
}

constexpr std::array<std::uint8_t, 4> kArchiveMark = {'F', 'B', 'X', 'A'};

// Only version 1 has the short header, 92 bytes against 124. An unknown version would get the
// longer size, so callers check KnownVersion first.
std::size_t HeaderSizeOf(std::uint16_t version) {
    return version == kSealedFormatVersion1 ? kSealedHeaderSize1 : kSealedHeaderSize;
}

// Both bounds are inclusive. Reading, deriving and sealing all ask this, so a file is never
// written with costs that reading would refuse.
bool Within(const SealCosts& c) {
    const SealCosts low = MinSealCosts(), high = MaxSealCosts();
    return c.opsLimit >= low.opsLimit && c.opsLimit <= high.opsLimit &&
           c.memLimit >= low.memLimit && c.memLimit <= high.memLimit;
}

}  // namespace

SealCosts DefaultSealCosts() {
    return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

// The floor is the default itself. Raising the default therefore raises the floor too, and files
// saved under the earlier costs would be refused by ReadSealParameters.
SealCosts MinSealCosts() {
    return DefaultSealCosts();
}

SealCosts MaxSealCosts() {
    return {crypto_pwhash_OPSLIMIT_SENSITIVE, crypto_pwhash_MEMLIMIT_SENSITIVE};
}

// The size is compared first because std::equal reads 16 bytes of the image without knowing where
// it ends.
bool IsSealedImage(std::span<const std::uint8_t> image) {
    return image.size() >= kSealedMagic.size() &&
           std::equal(kSealedMagic.begin(), kSealedMagic.end(), image.begin());
}

// The hash takes no key, so a header can be checked before the code is known.
std::array<std::uint8_t, kSealChecksumBytes> SealedHeaderChecksum(
    std::span<const std::uint8_t, kSealedHeaderSize1> headerBefore) {
    std::array<std::uint8_t, kSealChecksumBytes> sum{};
    crypto_generichash(sum.data(), sum.size(), headerBefore.data(), headerBefore.size(), nullptr,
                       0);
    return sum;
}

std::optional<SealParameters> ReadSealParameters(std::span<const std::uint8_t> image) {
    // 92 bytes cover every fixed field up to the key check, so the version can be read before the
    // real header size is known. The size is tested again below, since versions 2 and 3 need 124.
    if (!IsSealedImage(image) || image.size() < kSealedHeaderSize1) return std::nullopt;
    const std::uint8_t* h = image.data();
    const std::uint16_t version = Read16(h + kVersionAt);
    if (!KnownVersion(version)) return std::nullopt;
    const std::size_t headerSize = HeaderSizeOf(version);
    if (image.size() < headerSize) return std::nullopt;
    // The checksum comes before the algorithm, costs and salt are looked at, so their values are
    // used only from an undamaged header. Version 1 has none to compare.
    if (version != kSealedFormatVersion1) {
        const auto sum = SealedHeaderChecksum(image.first<kSealedHeaderSize1>());
        if (sodium_memcmp(sum.data(), h + kChecksumAt, kSealChecksumBytes) != 0)
            return std::nullopt;
    }
    if (Read16(h + kAlgorithmAt) != crypto_pwhash_ALG_ARGON2ID13) return std::nullopt;
    SealParameters p;
    p.costs = {Read64(h + kOpsAt), Read64(h + kMemAt)};
    if (!Within(p.costs)) return std::nullopt;
    const std::size_t trailer = version == kSealedFormatVersion3 ? kSealedArchiveTrailerBytes : 0;
    // The lower bound also serves UnsealImage, which subtracts the tag size from the body size and
    // relies on the result not wrapping below zero. A version-3 body needs 12 bytes more, for its
    // trailer.
    if (image.size() < headerSize + kEmptyPortfolioFileSize + trailer + kSealTagBytes ||
        image.size() > headerSize + MaxSealedPlainSize(version) + kSealTagBytes)
        return std::nullopt;
    std::copy_n(h + kSaltAt, kSealSaltBytes, p.salt.begin());
    p.formatVersion = version;
    return p;
}

// The format version stays at the default of SealParameters; a caller that wants version 3 has to
// set it.
std::optional<SealParameters> FreshSealParameters() {
    SealParameters p;
    p.costs = DefaultSealCosts();
    if (!CurrentRandomSource().Fill(p.salt)) return std::nullopt;
    return p;
}

SealKey::SealKey() = default;

SealKey::~SealKey() {
    if (bytes_) sodium_free(bytes_);
}

// The source is left null and not ready, so only one object frees the buffer and the source
// reports empty.
SealKey::SealKey(SealKey&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), ready_(std::exchange(other.ready_, false)) {}

SealKey& SealKey::operator=(SealKey&& other) noexcept {
    // Without this test a move onto itself would free the very buffer it is about to keep.
    if (this != &other) {
        if (bytes_) sodium_free(bytes_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        ready_ = std::exchange(other.ready_, false);
    }
    return *this;
}

bool SealKey::FromDerived(std::span<const std::uint8_t, kKeyBytes> derived) {
    if (sodium_init() < 0) return false;
    // One buffer holds both subkeys: the cipher key in bytes 0 to 31, the check value in bytes 32
    // to 47. A second derivation overwrites the same buffer.
    if (!bytes_) bytes_ = static_cast<std::uint8_t*>(sodium_malloc(kKeyBytes + kSealCheckBytes));
    if (!bytes_) return false;
    crypto_kdf_derive_from_key(bytes_, kKeyBytes, kCipherSubkey, kSubkeyContext, derived.data());
    crypto_kdf_derive_from_key(bytes_ + kKeyBytes, kSealCheckBytes, kCheckSubkey, kSubkeyContext,
                               derived.data());
    ready_ = true;
    return true;
}

// The costs are tested before any work, as they decide how much memory and time the derivation
// takes. The raw derived key lives only in a guarded buffer, which is freed on success and failure
// alike; if the derivation fails, `key` is not touched.
bool DeriveSealKey(std::string_view code, const SealParameters& parameters, SealKey& key) {
    if (!Within(parameters.costs) || sodium_init() < 0) return false;
    auto* derived = static_cast<std::uint8_t*>(sodium_malloc(SealKey::kKeyBytes));
    if (!derived) return false;
    const bool ok =
        CurrentKeyDerivation().Derive({derived, SealKey::kKeyBytes}, code, parameters.salt,
                                      parameters.costs.opsLimit,
                                      static_cast<std::size_t>(parameters.costs.memLimit)) &&
        key.FromDerived(
            std::span<const std::uint8_t, SealKey::kKeyBytes>(derived, SealKey::kKeyBytes));
    sodium_free(derived);  // wipes it
    return ok;
}

bool SealImage(std::span<const std::uint8_t> plain, const SealKey& key,
               const SealParameters& parameters, FileBytes& sealed) {
    // Cleared first, so every refusal below leaves it empty. `plain` must not point into `sealed`.
    sealed.clear();
    const std::uint16_t version = parameters.formatVersion;
    if (key.empty() || !KnownVersion(version) || plain.size() > MaxSealedPlainSize(version) ||
        !Within(parameters.costs))
        return false;
    // Always built at the full 124 bytes; for version 1 the last 32 stay zero and are neither
    // copied nor authenticated.
    std::array<std::uint8_t, kSealedHeaderSize> header{};
    std::copy(kSealedMagic.begin(), kSealedMagic.end(), header.begin());
    Write16(header.data() + kVersionAt, version);
    Write16(header.data() + kAlgorithmAt, crypto_pwhash_ALG_ARGON2ID13);
    Write64(header.data() + kOpsAt, parameters.costs.opsLimit);
    Write64(header.data() + kMemAt, parameters.costs.memLimit);
    std::copy(parameters.salt.begin(), parameters.salt.end(), header.begin() + kSaltAt);
    // A nonce must never repeat under one key with this cipher. As a session seals many saves with
    // the same key, a new one is drawn on each call.
    if (!CurrentRandomSource().Fill({header.data() + kNonceAt, kSealNonceBytes})) return false;
    std::copy_n(key.check(), kSealCheckBytes, header.begin() + kCheckAt);
    const std::size_t headerSize = HeaderSizeOf(version);
    // Has to follow all the other fields, nonce and key check included, because the sum covers the
    // first 92 bytes.
    if (version != kSealedFormatVersion1) {
        const auto sum =
            SealedHeaderChecksum(std::span<const std::uint8_t>(header).first<kSealedHeaderSize1>());
        std::copy(sum.begin(), sum.end(), header.begin() + kChecksumAt);
    }

    // Ciphertext is as long as the plain text, plus the 16-byte tag. The header is passed as
    // associated data exactly as stored, so a change to any of its bytes makes decryption fail.
    sealed.resize(headerSize + plain.size() + kSealTagBytes);
    std::copy_n(header.begin(), headerSize, sealed.begin());
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + headerSize, &written, plain.data(),
                                               plain.size(), header.data(), headerSize, nullptr,
                                               header.data() + kNonceAt, key.cipherKey());
    sealed.resize(headerSize + static_cast<std::size_t>(written));
    return true;
}

UnsealOutcome UnsealImage(std::span<const std::uint8_t> sealed, const SealKey& key,
                          FileBytes& plain) {
    const auto parameters = ReadSealParameters(sealed);
    if (key.empty() || !parameters) return UnsealOutcome::kDamaged;
    // Compared before decrypting, so a wrong code is told apart without allocating or processing
    // the body. The comparison takes constant time.
    if (sodium_memcmp(sealed.data() + kCheckAt, key.check(), kSealCheckBytes) != 0)
        return UnsealOutcome::kWrongKey;
    const std::size_t headerSize = HeaderSizeOf(parameters->formatVersion);
    const std::span<const std::uint8_t> header = sealed.first(headerSize);
    const std::span<const std::uint8_t> body = sealed.subspan(headerSize);
    // Decrypts into a local buffer; `plain` is replaced only after the tag has verified, and keeps
    // its old content otherwise.
    FileBytes out(body.size() - kSealTagBytes);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &length, nullptr, body.data(),
                                                   body.size(), header.data(), header.size(),
                                                   header.data() + kNonceAt, key.cipherKey()) != 0)
        return UnsealOutcome::kDamaged;
    plain = std::move(out);
    return UnsealOutcome::kOpened;
}

// The trailer goes last, so the portfolio image starts at offset 0 and the split works back from
// the end. With 700 and 300 bytes the body is 1012 bytes long and the stored length is 300.
std::vector<std::uint8_t> SealedBody(std::span<const std::uint8_t> portfolio,
                                     std::span<const std::uint8_t> archive) {
    std::vector<std::uint8_t> body;
    body.reserve(portfolio.size() + archive.size() + kSealedArchiveTrailerBytes);
    body.insert(body.end(), portfolio.begin(), portfolio.end());
    body.insert(body.end(), archive.begin(), archive.end());
    std::array<std::uint8_t, 8> length{};
    Write64(length.data(), archive.size());
    body.insert(body.end(), length.begin(), length.end());
    body.insert(body.end(), kArchiveMark.begin(), kArchiveMark.end());
    return body;
}

std::optional<SealedBodyParts> SplitSealedBody(std::span<const std::uint8_t> plain,
                                               std::uint16_t version) {
    if (version != kSealedFormatVersion3) return SealedBodyParts{plain, {}};
    if (plain.size() < kSealedArchiveTrailerBytes ||
        !std::equal(kArchiveMark.begin(), kArchiveMark.end(), plain.end() - kArchiveMark.size()))
        return std::nullopt;
    const std::uint64_t length = Read64(plain.data() + plain.size() - kSealedArchiveTrailerBytes);
    const std::size_t before = plain.size() - kSealedArchiveTrailerBytes;
    // The length is compared as 64 bits before it is narrowed, and against what precedes the
    // trailer, so the subtraction below cannot wrap. For 1012 bytes and a length of 300, `before`
    // is 1000 and the archive starts at 700. A length of 0 gives an empty archive.
    if (length > kMaxSealedArchiveBytes || length > before) return std::nullopt;
    const std::size_t archiveAt = before - static_cast<std::size_t>(length);
    return SealedBodyParts{plain.first(archiveAt),
                           plain.subspan(archiveAt, static_cast<std::size_t>(length))};
}

void ForbidCoreDumps() {
#if defined(__linux__)
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    // The present limits are read first so that the hard limit is passed back as it was; only the
    // soft limit becomes 0.
    rlimit none{};
    ::getrlimit(RLIMIT_CORE, &none);
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &none);
}

bool SessionKey::Derive(std::string_view code) {
    ForbidCoreDumps();
    const auto fresh = FreshSealParameters();
    if (!fresh) return false;
    // Key and salt are built in locals and stored together at the end, since a key is of use only
    // with the salt it was derived under.
    SealKey key;
    if (!DeriveSealKey(code, *fresh, key)) return false;
    parameters_ = *fresh;
    key_ = std::move(key);
    return true;
}

void SessionKey::Take(const SealParameters& parameters, SealKey key) {
    ForbidCoreDumps();
    parameters_ = parameters;
    // Saves write the current version, whatever the file was read in.
    parameters_.formatVersion = kSealedFormatVersion;
    key_ = std::move(key);
}

void SessionKey::Clear() {
    // Assigning an empty key frees the old buffer, which wipes it. The reset costs are 0 and so
    // fail Within, as well as the key being empty.
    key_ = SealKey();
    parameters_ = SealParameters();
}

GuardedText::~GuardedText() {
    Clear();
}

GuardedText::GuardedText(GuardedText&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

GuardedText& GuardedText::operator=(GuardedText&& other) noexcept {
    if (this != &other) {
        Clear();
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// The old text is freed before the new one is copied, so `text` must not be a view of this
// object's own bytes. After setting an empty text, empty() is false although View() has length 0.
bool GuardedText::Set(std::string_view text) {
    Clear();
    if (sodium_init() < 0) return false;
    // One byte more, so that an empty text is still held.
    bytes_ = static_cast<char*>(sodium_malloc(text.size() + 1));
    if (!bytes_) return false;
    std::memcpy(bytes_, text.data(), text.size());
    size_ = text.size();
    return true;
}

void GuardedText::Clear() {
    if (bytes_) sodium_free(bytes_);  // wipes it
    // Resetting the pointer makes a second call harmless; the destructor, Set and move assignment
    // all come through here.
    bytes_ = nullptr;
    size_ = 0;
}

// The view points into the guarded buffer and is valid only until the next Set, Clear, move or
// destruction.
std::string_view GuardedText::View() const {
    return bytes_ ? std::string_view(bytes_, size_) : std::string_view();
}

}  // namespace falbrix
