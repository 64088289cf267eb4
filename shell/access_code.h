// The dialog that asks for a portfolio's access code. The code's stored
// forms and their check live in arithmetic/access_code.h.
#pragma once

#include <string>

#include "arithmetic/access_code.h"
#include "platform/window.h"

namespace falbrix::shell {

// The dialog PASSW: a prompt and one password field of at most 10 characters.
// OK takes the typed code; any other way out leaves the default "qomzu".
class AccessCodeDialog : public platform::Window {
  public:
    static constexpr int kCodeField = 5200;
    static constexpr int kPrompt = 5210;

    // With `refuseEmpty`, OK on an empty field says so and the dialog stays
    // open: a new code must not be empty.
    AccessCodeDialog(platform::Host& host, platform::Window* owner, std::string prompt,
                     bool refuseEmpty = false);
    ~AccessCodeDialog() override;

    // The code as cp1252 bytes.
    const std::string& Code() const { return code_; }

  protected:
    void SetupWindow() override;
    void Ok() override;
    void Cancel() override;

  private:
    std::string prompt_;
    bool refuseEmpty_;
    std::string code_;
};

// Runs the dialog with a prompt and returns the code it yields.
std::string AskAccessCode(platform::Host& host, platform::Window* owner, std::string prompt,
                          bool refuseEmpty = false);

}  // namespace falbrix::shell
