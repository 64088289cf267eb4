// The platform's one-line input dialog (template INPUTDIALOG): a caption set
// by the caller, a prompt, one edit field that starts with the current text,
// OK and Cancel. On OK the edited text replaces the caller's.
#pragma once

#include <string>

#include "platform/window.h"

namespace falbrix::platform {

class InputDialog : public Window {
  public:
    static constexpr int kPrompt = 100;
    static constexpr int kEdit = 101;

    // text is read at set-up and written back on OK; limit is the most
    // characters the field takes (0: the template's).
    InputDialog(Host& host, Window* owner, std::string caption, std::string prompt,
                std::string& text, int limit = 0);

    // Runs the dialog modally; true when it was confirmed.
    bool Execute();

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    std::string prompt_;
    std::string& text_;
    int limit_;
};

}  // namespace falbrix::platform
