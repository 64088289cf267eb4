/*
 * Turns a typed portfolio code into its stored form and checks a typed code against a stored one.
 * Storing draws a short salt, derives a hash from code and salt and joins both behind a marker
 * byte; checking recognises that layout, takes the salt back out and derives again, and compares
 * anything else as old-form text. Both paths reach the derivation and the random bytes through two
 * process-wide pointers, which the scoped objects swap and restore. These pointers are not
 * synchronised, so a swap must not overlap with use on another thread.
 */
#include "arithmetic/access_code.h"

#include <sodium.h>

#include <array>

namespace falbrix {

namespace {

constexpr unsigned char kHashMarker = 0x01;
// With the marker the stored form has 1 + 3 + 6 = 10 bytes. If either size changes, IsHashed no
// longer recognises codes stored before.
constexpr std::size_t kSaltBytes = 3;
constexpr std::size_t kHashBytes = 6;

class Argon2id : public KeyDerivation {
  public:
    bool Derive(std::span<unsigned char> out, std::string_view code,
                std::span<const unsigned char> salt, unsigned long long opsLimit,
                std::size_t memLimit) override {
        // crypto_pwhash takes no salt length and reads a fixed number of bytes, so the span's size
        // has to be checked here.
        if (sodium_init() < 0 || salt.size() != crypto_pwhash_SALTBYTES) return false;
        return crypto_pwhash(out.data(), out.size(), code.data(), code.size(), salt.data(),
                             opsLimit, memLimit, crypto_pwhash_ALG_ARGON2ID13) == 0;
    }
};

class SystemRandom : public RandomSource {
  public:
    bool Fill(std::span<unsigned char> out) override {
        if (sodium_init() < 0) return false;
        randombytes_buf(out.data(), out.size());
        return true;
    }
};

Argon2id argon2id;
SystemRandom systemRandom;
// Never null: both pointers start at static objects and change only through the scoped classes,
// which take references.
KeyDerivation* currentDerivation = &argon2id;
RandomSource* currentRandom = &systemRandom;

// Six non-zero bytes of the derivation over the code with the three salt
// bytes, or nullopt when it cannot be done. Argon2 wants a 16-byte salt and
// at least 16 output bytes: the short salt is widened by an unkeyed BLAKE2b,
// the output folded into 1..255.
std::optional<std::array<unsigned char, kHashBytes>> HashOf(std::string_view typed,
                                                            const unsigned char* salt3) {
    if (sodium_init() < 0) return std::nullopt;
    std::array<unsigned char, crypto_pwhash_SALTBYTES> salt{};
    crypto_generichash(salt.data(), salt.size(), salt3, kSaltBytes, nullptr, 0);
    std::array<unsigned char, 16> out{};
    // The two cost limits are part of the result: with other limits, codes already stored would no
    // longer match.
    if (!CurrentKeyDerivation().Derive(out, typed, salt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE))
        return std::nullopt;
    std::array<unsigned char, kHashBytes> hash{};
    // Only the first six bytes are used. 0 becomes 1, 254 becomes 255, and 255 wraps to 1.
    for (std::size_t i = 0; i < kHashBytes; ++i)
        hash[i] = static_cast<unsigned char>(1 + out[i] % 255);
    sodium_memzero(out.data(), out.size());
    return hash;
}

// The length is tested first so that an empty text is not indexed.
bool IsHashed(std::string_view stored) {
    return stored.size() == 1 + kSaltBytes + kHashBytes &&
           static_cast<unsigned char>(stored[0]) == kHashMarker;
}

// Salt bytes in 1..255, each drawn evenly: a zero would end the stored text.
bool SaltBytes(unsigned char (&salt)[kSaltBytes]) {
    for (unsigned char& b : salt) {
        // Redrawing keeps the other 255 values equally likely. A replacement source must deliver a
        // non-zero byte at some point, or this loop does not end.
        do {
            unsigned char draw = 0;
            if (!CurrentRandomSource().Fill({&draw, 1})) return false;
            b = draw;
        } while (b == 0);
    }
    return true;
}

}  // namespace

bool IsProtected(const PortfolioHeader& header) {
    return header.AccessPrompt() == 1 && header.AccessCodeBytes() != kDefaultAccessCode;
}

// Example: "abc" becomes "ace" (+0, +1, +2). The sum wraps, so 0xFF at index 1 becomes 0.
std::string LegacyTransform(std::string_view typed) {
    std::string out(typed);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0) out[i] = static_cast<char>((static_cast<unsigned char>(out[i]) + i) % 256);
    return out;
}

std::optional<std::string> StoredAccessCode(std::string_view typed) {
    if (typed == kDefaultAccessCode) return std::string(kDefaultAccessCode);
    unsigned char salt[kSaltBytes];
    if (!SaltBytes(salt)) return std::nullopt;
    const auto hash = HashOf(typed, salt);
    if (!hash) return std::nullopt;
    // Layout: marker at 0, salt at 1 to 3, hash at 4 to 9. CheckAccessCode reads the same offsets.
    std::string stored(1, static_cast<char>(kHashMarker));
    stored.append(reinterpret_cast<const char*>(salt), kSaltBytes);
    stored.append(reinterpret_cast<const char*>(hash->data()), hash->size());
    return stored;
}

CodeCheck CheckAccessCode(std::string_view typed, std::string_view stored) {
    if (IsHashed(stored)) {
        const auto* salt = reinterpret_cast<const unsigned char*>(stored.data() + 1);
        const auto hash = HashOf(typed, salt);
        if (!hash) return CodeCheck::Unavailable;
        return sodium_memcmp(hash->data(), stored.data() + 1 + kSaltBytes, kHashBytes) == 0
                   ? CodeCheck::Passed
                   : CodeCheck::Failed;
    }
    // The old form compares as zero-terminated texts, case and all: a
    // character that the transformation turns into 0 ends the text.
    std::string transformed = LegacyTransform(typed);
    const std::string_view cut(transformed.c_str());
    // cut points into transformed, so the comparison must come before the wipe.
    const bool equal = cut == stored;
    WipeCode(transformed);
    return equal ? CodeCheck::Passed : CodeCheck::Failed;
}

void WipeCode(std::string& code) {
    // Overwritten before clear(), which sets the size to 0 and would leave nothing to wipe.
    if (!code.empty()) sodium_memzero(code.data(), code.size());
    code.clear();
}

KeyDerivation& CurrentKeyDerivation() {
    return *currentDerivation;
}

RandomSource& CurrentRandomSource() {
    return *currentRandom;
}

// The derivation is not owned and must outlive this object; nested scopes must end in reverse
// order to restore correctly.
ScopedKeyDerivation::ScopedKeyDerivation(KeyDerivation& derivation) : previous_(currentDerivation) {
    currentDerivation = &derivation;
}

ScopedKeyDerivation::~ScopedKeyDerivation() {
    currentDerivation = previous_;
}

ScopedRandomSource::ScopedRandomSource(RandomSource& source) : previous_(currentRandom) {
    currentRandom = &source;
}

ScopedRandomSource::~ScopedRandomSource() {
    currentRandom = previous_;
}

}  // namespace falbrix
