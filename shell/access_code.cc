#include "shell/access_code.h"

#include <sodium.h>

#include <array>

#include "data/cp1252.h"

namespace falbrix::shell {

namespace {

constexpr unsigned char kHashMarker = 0x01;
constexpr std::size_t kSaltBytes = 3;
constexpr std::size_t kHashBytes = 6;

bool hashFailureForTesting = false;

// Six non-zero bytes of Argon2id over the code with the three salt bytes, or
// nullopt when the library cannot do it. Argon2 wants a 16-byte salt and at
// least 16 output bytes: the short salt is widened by an unkeyed BLAKE2b,
// the output folded into 1..255.
std::optional<std::array<unsigned char, kHashBytes>> HashOf(std::string_view typed,
                                                            const unsigned char* salt3) {
    if (hashFailureForTesting || sodium_init() < 0) return std::nullopt;
    std::array<unsigned char, crypto_pwhash_SALTBYTES> salt{};
    crypto_generichash(salt.data(), salt.size(), salt3, kSaltBytes, nullptr, 0);
    std::array<unsigned char, 16> out{};
    if (crypto_pwhash(out.data(), out.size(), typed.data(), typed.size(), salt.data(),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    std::array<unsigned char, kHashBytes> hash{};
    for (std::size_t i = 0; i < kHashBytes; ++i)
        hash[i] = static_cast<unsigned char>(1 + out[i] % 255);
    sodium_memzero(out.data(), out.size());
    return hash;
}

bool IsHashed(std::string_view stored) {
    return stored.size() == 1 + kSaltBytes + kHashBytes &&
           static_cast<unsigned char>(stored[0]) == kHashMarker;
}

}  // namespace

std::string LegacyTransform(std::string_view typed) {
    std::string out(typed);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0) out[i] = static_cast<char>((static_cast<unsigned char>(out[i]) + i) % 256);
    return out;
}

std::optional<std::string> StoredAccessCode(std::string_view typed) {
    if (typed == kNoAccessCode) return std::string(kNoAccessCode);
    if (hashFailureForTesting || sodium_init() < 0) return std::nullopt;
    unsigned char salt[kSaltBytes];
    for (unsigned char& b : salt) b = static_cast<unsigned char>(1 + randombytes_uniform(255));
    const auto hash = HashOf(typed, salt);
    if (!hash) return std::nullopt;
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
    const bool equal = cut == stored;
    WipeCode(transformed);
    return equal ? CodeCheck::Passed : CodeCheck::Failed;
}

void SetHashFailureForTesting(bool fail) {
    hashFailureForTesting = fail;
}

void WipeCode(std::string& code) {
    if (!code.empty()) sodium_memzero(code.data(), code.size());
    code.clear();
}

AccessCodeDialog::AccessCodeDialog(platform::Host& host, platform::Window* owner,
                                   std::string prompt)
    : Window(host, "PASSW", owner), prompt_(std::move(prompt)) {
    SetLimit(kCodeField, 10);
}

AccessCodeDialog::~AccessCodeDialog() {
    WipeCode(code_);
}

void AccessCodeDialog::SetupWindow() {
    SetText(kPrompt, prompt_);
    code_ = std::string(kNoAccessCode);
}

void AccessCodeDialog::Ok() {
    // The field refuses characters a record cannot hold, so this converts.
    code_ = Cp1252FromUtf8(Text(kCodeField)).value_or(std::string(kNoAccessCode));
    SetText(kCodeField, "");
    EndDialog(platform::kIdOk);
}

void AccessCodeDialog::Cancel() {
    SetText(kCodeField, "");
    EndDialog(platform::kIdCancel);
}

std::string AskAccessCode(platform::Host& host, platform::Window* owner, std::string prompt) {
    AccessCodeDialog dialog(host, owner, std::move(prompt));
    host.RunModal(dialog);
    return dialog.Code();
}

}  // namespace falbrix::shell
