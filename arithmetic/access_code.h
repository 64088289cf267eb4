// The access code that protects a portfolio when it is opened.
//
// A code is kept in the header's 11-byte AccessCode field. New codes are
// stored as a salted Argon2id hash: the marker byte 0x01, three salt bytes
// (1..255) and six hash bytes without a zero byte. Files from before keep
// their old form (each byte plus its index) and are still checked that way.
// The default text "qomzu" (kDefaultAccessCode) means "no code".
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/portfolio_header.h"

namespace falbrix {

// Whether opening the portfolio asks for its code: the prompt is on and a
// code is set.
bool IsProtected(const PortfolioHeader& header);

// The stored form of a newly entered code (cp1252 bytes of what was typed).
// The default text stays as it is: it removes the code. nullopt when the
// code cannot be hashed (the library does not start, or runs out of memory);
// nothing here throws.
std::optional<std::string> StoredAccessCode(std::string_view typed);

enum class CodeCheck { Passed, Failed, Unavailable };

// Whether the typed code (cp1252 bytes) matches the stored form, new or old;
// Unavailable when a hashed code cannot be checked.
CodeCheck CheckAccessCode(std::string_view typed, std::string_view stored);
inline bool AccessCodeMatches(std::string_view typed, std::string_view stored) {
    return CheckAccessCode(typed, stored) == CodeCheck::Passed;
}

// The old, reversible form: byte i becomes byte + i (mod 256); zero stays.
std::string LegacyTransform(std::string_view typed);

// Wipes a typed code from memory once it is no longer needed.
void WipeCode(std::string& code);

// How a code is stretched into bytes: Argon2id in the program. Tests put
// another in its place with ScopedKeyDerivation, as they replace the write
// steps: a real derivation costs a good part of a second.
class KeyDerivation {
  public:
    virtual ~KeyDerivation() = default;
    // Fills `out` from the code and the salt at the given costs; false when
    // it cannot (the library does not start, memory runs out).
    virtual bool Derive(std::span<unsigned char> out, std::string_view code,
                        std::span<const unsigned char> salt, unsigned long long opsLimit,
                        std::size_t memLimit) = 0;
};

// Where salts (and later nonces) come from: the system's random source in
// the program; tests may make it repeatable or failing.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Fills `out`; false when no random bytes can be had.
    virtual bool Fill(std::span<unsigned char> out) = 0;
};

KeyDerivation& CurrentKeyDerivation();
RandomSource& CurrentRandomSource();

// Puts a derivation or a random source in place for the lifetime of the
// object, and the one before back afterwards.
class ScopedKeyDerivation {
  public:
    explicit ScopedKeyDerivation(KeyDerivation& derivation);
    ~ScopedKeyDerivation();
    ScopedKeyDerivation(const ScopedKeyDerivation&) = delete;
    ScopedKeyDerivation& operator=(const ScopedKeyDerivation&) = delete;

  private:
    KeyDerivation* previous_;
};

class ScopedRandomSource {
  public:
    explicit ScopedRandomSource(RandomSource& source);
    ~ScopedRandomSource();
    ScopedRandomSource(const ScopedRandomSource&) = delete;
    ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

  private:
    RandomSource* previous_;
};

}  // namespace falbrix
