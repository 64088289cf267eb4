// The access code that protects a portfolio when it is loaded.
//
// A code is kept in the header's 11-byte AccessCode field. New codes are
// stored as a salted Argon2id hash: the marker byte 0x01, three salt bytes
// (1..255) and six hash bytes without a zero byte. Files from before keep
// their old form (each byte plus its index) and are still checked that way.
// The default text "qomzu" means "no code".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace falbrix::shell {

inline constexpr std::string_view kNoAccessCode = "qomzu";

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

// For tests: every hash fails from now on, as when the library cannot work.
void SetHashFailureForTesting(bool fail);

// The old, reversible form: byte i becomes byte + i (mod 256); zero stays.
std::string LegacyTransform(std::string_view typed);

// Wipes a typed code from memory once it is no longer needed.
void WipeCode(std::string& code);

// The dialog PASSW: a prompt and one password field of at most 10 characters.
// OK takes the typed code; any other way out leaves the default "qomzu".
class AccessCodeDialog : public platform::Window {
  public:
    static constexpr int kCodeField = 5200;
    static constexpr int kPrompt = 5210;

    AccessCodeDialog(platform::Host& host, platform::Window* owner, std::string prompt);
    ~AccessCodeDialog() override;

    // The code as cp1252 bytes.
    const std::string& Code() const { return code_; }

  protected:
    void SetupWindow() override;
    void Ok() override;
    void Cancel() override;

  private:
    std::string prompt_;
    std::string code_;
};

// Runs the dialog with a prompt and returns the code it yields.
std::string AskAccessCode(platform::Host& host, platform::Window* owner, std::string prompt);

}  // namespace falbrix::shell
