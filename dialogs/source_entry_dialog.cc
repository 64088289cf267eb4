/*
 * Edits one price source in place: setup copies the caller's entry into the fields, and OK writes
 * the trimmed input back once every check has passed. An early return leaves both the entry and
 * the open dialog as they were.
 */
#include "dialogs/source_entry_dialog.h"

#include "arithmetic/internet_update.h"

namespace falbrix::dialogs {

namespace {

constexpr const char* kCaption = "Kursquelle";

// " a b " gives "a b": only the ends are cut, inner blanks stay.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // Blank text must leave here, since substr from npos would throw; Ok() then refuses the empty
    // result.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool ConfirmPlainHttp(platform::Window& owner, const std::string& address, const char* caption) {
    return owner.Message("Die Adresse " + address +
                             " beginnt mit http://: was sie liefert, kommt unverschlüsselt und "
                             "kann unterwegs verändert werden. Trotzdem verwenden?",
                         caption, platform::Icon::Question,
                         platform::Buttons::YesNo) == platform::Answer::Yes;
}

// Only a reference is kept, so the caller's entry must outlive the dialog.
SourceEntryDialog::SourceEntryDialog(platform::Host& host, platform::Window* owner,
                                     PriceSourceEntry& source)
    : Window(host, "QUELLE", owner), source_(source) {}

void SourceEntryDialog::SetupWindow() {
    SetText(kName, source_.name);
    SetText(kAddress, source_.urlTemplate);
    SetChecked(kActive, source_.active);
}

void SourceEntryDialog::Ok() {
    const std::string name = Trimmed(Text(kName));
    const std::string address = Trimmed(Text(kAddress));
    if (name.empty() || address.empty()) {
        Message("Bitte geben Sie einen Namen und eine Adresse ein.", kCaption,
                platform::Icon::Exclamation);
        return;
    }
    const bool plain = IsPlainHttp(address);
    // IsPlainHttp alone does not refuse here: an http address passes this check and is put to the
    // user next.
    if (!IsWebAddress(address)) {
        Message("Die Adresse muss mit https:// (oder http://) beginnen.", kCaption,
                platform::Icon::Exclamation);
        return;
    }
    // Once: an address kept as it was has been confirmed before.
    if (plain && address != source_.urlTemplate && !ConfirmPlainHttp(*this, address, kCaption))
        return;
    source_.name = name;
    source_.urlTemplate = address;
    source_.active = Checked(kActive);
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
