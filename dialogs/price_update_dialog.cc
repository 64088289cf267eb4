#include "dialogs/price_update_dialog.h"

#include "arithmetic/bookings.h"
#include "data/dates.h"
#include "data/numbers.h"

namespace falbrix::dialogs {

PriceUpdateDialog::PriceUpdateDialog(platform::Host& host, platform::Window* owner,
                                     Portfolio& portfolio)
    : EntryDialog(host, "AKTKURS", owner), portfolio_(portfolio) {}

void PriceUpdateDialog::SetupWindow() {
    const Position& r = portfolio_.positions.At(portfolio_.positions.Current());
    UseFilterA(kPrice);
    SetText(kTitle, r.Title());
    SetText(kTitle2, r.Title2());
    SetText(kSecurityNo, r.SecurityNo());
    SetText(kPrice, CompactText(r.CurrentPrice(), 10, 2));
}

void PriceUpdateDialog::Ok() {
    ClearErrors();
    const double price = Number(kPrice);
    if (ReportErrors()) return;
    // Changed where it stands: kind and title stay, and a walk over the list
    // must meet a twin of equal kind and title exactly once, which a Put
    // (moving the record behind its twins) would break.
    Position& r = portfolio_.positions.MutableAt(portfolio_.positions.Current());
    BookNewPrice(r, price, portfolio_.header, TodayText());
    EndDialog(platform::kIdOk);
}

void PriceUpdateDialog::Cancel() {
    cancelled_ = true;
    EndDialog(platform::kIdCancel);
}

}  // namespace falbrix::dialogs
