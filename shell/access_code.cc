#include "shell/access_code.h"

#include "data/cp1252.h"

namespace falbrix::shell {

AccessCodeDialog::AccessCodeDialog(platform::Host& host, platform::Window* owner,
                                   std::string prompt, bool refuseEmpty)
    : Window(host, "PASSW", owner), prompt_(std::move(prompt)), refuseEmpty_(refuseEmpty) {
    SetLimit(kCodeField, 10);
}

AccessCodeDialog::~AccessCodeDialog() {
    WipeCode(code_);
}

void AccessCodeDialog::SetupWindow() {
    SetText(kPrompt, prompt_);
    code_ = std::string(kDefaultAccessCode);
}

void AccessCodeDialog::Ok() {
    // The field refuses characters a record cannot hold, so this converts.
    // The typed text is wiped here and in the field; code_ when the dialog goes.
    std::string typed = Text(kCodeField);
    if (refuseEmpty_ && typed.empty()) {
        Message("Der Code darf nicht leer sein.", "Eingabe-Fehler", platform::Icon::Stop);
        return;
    }
    WipeCode(code_);
    code_ = Cp1252FromUtf8(typed).value_or(std::string(kDefaultAccessCode));
    WipeCode(typed);
    SetText(kCodeField, "");
    EndDialog(platform::kIdOk);
}

void AccessCodeDialog::Cancel() {
    SetText(kCodeField, "");
    EndDialog(platform::kIdCancel);
}

std::string AskAccessCode(platform::Host& host, platform::Window* owner, std::string prompt,
                          bool refuseEmpty) {
    AccessCodeDialog dialog(host, owner, std::move(prompt), refuseEmpty);
    host.RunModal(dialog);
    return dialog.Code();
}

}  // namespace falbrix::shell
