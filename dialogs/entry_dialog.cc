#include "dialogs/entry_dialog.h"

#include <cmath>

#include "data/numbers.h"
#include "data/real48.h"
#include "platform/input_rules.h"

namespace falbrix::dialogs {

double EntryDialog::Number(int id) {
    const int limit = Control(id).limit;
    const auto value =
        NumberEntry(Text(id), limit > 0 ? static_cast<std::size_t>(limit) : Text(id).size());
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
