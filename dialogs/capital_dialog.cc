/*
 * Books one typed amount into a portfolio header, as capital or as a depot fee. CapitalDialog::Ok
 * reads and checks the amount for both dialogs; the derived one replaces just the texts and the
 * virtual Book step.
 */
#include "dialogs/capital_dialog.h"

#include "arithmetic/bookings.h"
#include "data/numbers.h"

namespace falbrix::dialogs {

CapitalDialog::CapitalDialog(platform::Host& host, platform::Window* owner, PortfolioHeader& header)
    : EntryDialog(host, "GRUNDK", owner), header_(header) {}

void CapitalDialog::SetupWindow() {
    UseFilterB(kAmount);
    SetText(kFirstLabel, "Akt. Grundkapital:");
    SetText(kSecondLabel, "Liquidität:");
    SetText(kInputLabel, "Einlage/Entnahme:");
    SetText(kHint, "Entnahmen bitte mit Minuszeichen eingeben!");
    SetText(kFirstValue, CompactText(header_.Capital(), 10, 2));
    SetText(kSecondValue, CompactText(header_.Liquidity(), 10, 2));
}

void CapitalDialog::Ok() {
    ClearErrors();
    const double amount = Number(kAmount);
    // Must come before Book: a failed read gives 0, which would otherwise be booked and close the
    // dialog. After an error the dialog stays open.
    if (ReportErrors()) return;
    Book(amount);
    EndDialog(platform::kIdOk);
}

void CapitalDialog::Book(double amount) {
    BookCapital(header_, amount);
}

// Replaces the base setup without calling it, so the filter is set again here and the labels this
// dialog does not use are blanked.
void DepotFeeDialog::SetupWindow() {
    UseFilterB(kAmount);
    SetText(kFirstLabel, "Akt. Gebühren:");
    SetText(kInputLabel, "Neue Depotgebühr:");
    for (int id : {kSecondLabel, kSecondValue, kHint}) SetText(id, "");
    SetText(kFirstValue, CompactText(header_.SumFees(), 10, 2));
}

void DepotFeeDialog::Book(double amount) {
    BookDepotFee(header_, amount);
}

}  // namespace falbrix::dialogs
