#include "dialogs/entry_dialog.h"

#include <cmath>

#include "data/numbers.h"
#include "data/real48.h"
#include "platform/input_rules.h"

namespace falbrix::dialogs {

double EntryDialog::Number(int id) {
    // The whole text: the field's limit stops typing only, while a count the
    // dialog filled in (a merged nominal of 19999998) may be longer.
    const std::string text = Text(id);
    const auto value = NumberEntry(text, text.size());
    if (!value || !(std::fabs(*value) <= kReal48Max)) {
        numberError_ = true;
        return 0.0;
    }
    return *value;
}

std::string EntryDialog::Date(int id) {
    const std::string text = Text(id);
    if (auto failure = platform::TestOnLeave(platform::InputRule::DatePicture(), text)) {
        host().MessageBox(this, *failure);
        dateError_ = true;
    } else if (text.empty()) {
        dateError_ = true;
    }
    return text;
}

bool EntryDialog::ReportErrors() {
    if (numberError_) InputErrorBox(*this, kNumberErrorText);
    if (dateError_) InputErrorBox(*this, kDateErrorText);
    return numberError_ || dateError_;
}

void InputErrorBox(platform::Window& owner, std::string_view text) {
    owner.Message(std::string(text), kInputErrorCaption, platform::Icon::Stop);
}

std::string NominalFieldText(double nominal) {
    // floor, not a cast to an integer: a stored count may lie far beyond
    // any integer type.
    return CompactText(nominal, 7, nominal == std::floor(nominal) ? 0 : 5);
}

}  // namespace falbrix::dialogs
