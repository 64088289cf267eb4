#include "platform/input_dialog.h"

namespace falbrix::platform {

InputDialog::InputDialog(Host& host, Window* owner, std::string caption, std::string prompt,
                         std::string& text, int limit)
    : Window(host, "INPUTDIALOG", owner), prompt_(std::move(prompt)), text_(text), limit_(limit) {
    SetCaption(std::move(caption));
}

bool InputDialog::Execute() {
    return host().RunModal(*this) == kIdOk;
}

void InputDialog::SetupWindow() {
    SetText(kPrompt, prompt_);
    if (limit_ > 0) SetLimit(kEdit, limit_);
    // The text may hold what a record could not; the field is no record.
    SetRecordText(kEdit, false);
    SetText(kEdit, text_);
    SetFocus(kEdit);
}

void InputDialog::Ok() {
    text_ = Text(kEdit);
    EndDialog(kIdOk);
}

}  // namespace falbrix::platform
