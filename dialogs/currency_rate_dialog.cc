#include "dialogs/currency_rate_dialog.h"

#include "data/numbers.h"

namespace falbrix::dialogs {

CurrencyRateDialog::CurrencyRateDialog(platform::Host& host, platform::Window* owner,
                                       CurrencyTable& currencies, int row)
    : EntryDialog(host, "AKTWKURS", owner), currencies_(currencies), row_(row) {}

void CurrencyRateDialog::SetupWindow() {
    UseFilterA(kRate);
    SetText(kName, currencies_.Name(row_));
    SetText(kCode, currencies_.Code(row_));
    SetText(kRate, CompactText(currencies_.Rate(row_), 10, 7));
}

void CurrencyRateDialog::Ok() {
    // Name and code are stored before the rate is read: they stay in the
    // table even when the rate is refused and the user then cancels.
    currencies_.SetName(row_, Text(kName));
    currencies_.SetCode(row_, Text(kCode));
    ClearErrors();
    const double rate = Number(kRate);
    if (ReportErrors()) return;
    currencies_.SetRate(row_, rate);
    EndDialog(platform::kIdOk);
}

void CurrencyRateDialog::Cancel() {
    cancelled_ = true;
    EndDialog(platform::kIdCancel);
}

}  // namespace falbrix::dialogs
