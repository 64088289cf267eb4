// Stand-ins for the slow and the asking parts of a protected portfolio's
// open and save: a cheap key derivation in place of Argon2id, and a code
// source that answers with a fixed code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "arithmetic/access_code.h"
#include "arithmetic/save_load.h"
#include "arithmetic/sealed_file.h"

namespace falbrix::testing {

// Mixes code, salt and costs into every output byte, so that any of them
// changed gives another key, as Argon2id would; records what it was asked.
class CheapDerivation : public KeyDerivation {
  public:
    bool Derive(std::span<unsigned char> out, std::string_view code,
                std::span<const unsigned char> salt, unsigned long long opsLimit,
                std::size_t memLimit) override {
        ++calls;
        lastOps = opsLimit;
        lastMem = memLimit;
        if (fail) return false;
        std::uint64_t h = 1469598103934665603ull ^ opsLimit ^ (std::uint64_t{memLimit} << 7);
        const auto mix = [&h](unsigned char b) { h = (h ^ b) * 1099511628211ull; };
        for (char c : code) mix(static_cast<unsigned char>(c));
        mix(0xFF);
        for (unsigned char b : salt) mix(b);
        for (unsigned char& b : out) {
            mix(0x5A);
            b = static_cast<unsigned char>(h >> 29);
        }
        return true;
    }
    bool fail = false;
    int calls = 0;
    unsigned long long lastOps = 0;
    std::size_t lastMem = 0;
};

// Puts a CheapDerivation in place for its lifetime.
class CheapKeys {
  public:
    CheapKeys() : scoped_(derivation) {}
    CheapDerivation derivation;

  private:
    ScopedKeyDerivation scoped_;
};

class GivenCode : public CodeSource {
  public:
    explicit GivenCode(std::optional<std::string> code) : code_(std::move(code)) {}
    std::optional<std::string> Code() override {
        ++asked;
        return code_;
    }
    int asked = 0;

  private:
    std::optional<std::string> code_;
};

// The key of a session, derived from the code under a fresh salt (by the
// derivation in place when it is called).
inline SessionKey Session(std::string_view code) {
    SessionKey session;
    session.Derive(code);
    return session;
}

// Whether the session's key is the one of `code`, derived cheaply under the
// session's salt; the derivation in place records nothing of it.
inline bool IsKeyOf(const SessionKey& session, std::string_view code) {
    if (session.empty()) return false;
    CheapKeys cheap;
    SealKey key;
    return DeriveSealKey(code, session.parameters(), key) &&
           std::equal(key.check(), key.check() + kSealCheckBytes, session.key().check());
}

}  // namespace falbrix::testing
