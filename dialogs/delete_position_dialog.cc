/*
 * Shows the position at the list's cursor and removes it at OK. The cursor must be on an existing
 * position when the dialog opens, since SetupWindow asks for that record without testing the
 * index.
 */
#include "dialogs/delete_position_dialog.h"

#include "arithmetic/bookings.h"
#include "data/numbers.h"
#include "dialogs/entry_dialog.h"

namespace falbrix::dialogs {

DeletePositionDialog::DeletePositionDialog(platform::Host& host, platform::Window* owner,
                                           Portfolio& portfolio)
    : Window(host, "AERASE", owner), portfolio_(portfolio) {}

void DeletePositionDialog::SetupWindow() {
    const Position& r = portfolio_.positions.At(portfolio_.positions.Current());
    SetText(kTitle, r.Title());
    SetText(kTitle2, r.Title2());
    SetText(kSecurityNo, r.SecurityNo());
    SetText(kBank, r.Bank());
    SetText(kNominal, NominalFieldText(r.Nominal()));
    SetText(kDate, r.PurchaseDate());
}

void DeletePositionDialog::Ok() {
    // No position is passed along, so the cursor must not move between filling the fields and this
    // call.
    BookPositionDeletion(portfolio_);
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
