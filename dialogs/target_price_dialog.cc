/*
 * Shows the titles, security number and old target price of the current position, and on Ok writes
 * the entered price into the position that is current then.
 */
#include "dialogs/target_price_dialog.h"

#include "data/numbers.h"

namespace falbrix::dialogs {

TargetPriceDialog::TargetPriceDialog(platform::Host& host, platform::Window* owner,
                                     Portfolio& portfolio)
    : EntryDialog(host, "KZIEL", owner), portfolio_(portfolio) {}

void TargetPriceDialog::SetupWindow() {
    const Position& r = portfolio_.positions.At(portfolio_.positions.Current());
    UseFilterA(kTarget);
    SetText(kTitle, r.Title());
    SetText(kTitle2, r.Title2());
    SetText(kSecurityNo, r.SecurityNo());
    // The old price fills the entry field too, so Ok without typing keeps it.
    const std::string old = CompactText(r.TargetPrice(), 10, 2);
    SetText(kOldTarget, old);
    SetText(kTarget, old);
}

void TargetPriceDialog::Ok() {
    ClearErrors();
    const double target = Number(kTarget);
    // A reported error leaves the position unchanged and the dialog open.
    if (ReportErrors()) return;
    // In place: kind and title stay, so the record keeps its line.
    portfolio_.positions.MutableAt(portfolio_.positions.Current()).SetTargetPrice(target);
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
