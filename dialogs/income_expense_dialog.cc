/*
 * Books one of three kinds of cash movement on the position at the list's cursor. The button last
 * clicked runs a Show method that relabels the shared fields, hides those it does not need and
 * stores 1, 2 or 3 in booking_. Ok reads the fields of that booking, stops if one is refused and
 * otherwise passes the values to the matching booking function. The cursor must stand on the same
 * valid position from SetupWindow to Ok, because each looks the record up through it.
 */
#include "dialogs/income_expense_dialog.h"

#include "arithmetic/bookings.h"
#include "data/numbers.h"

namespace falbrix::dialogs {

using namespace income;

IncomeExpenseDialog::IncomeExpenseDialog(platform::Host& host, platform::Window* owner,
                                         ProgramData& data, int selectedCurrency)
    : EntryDialog(host, "FORALL", owner), data_(data), selectedCurrency_(selectedCurrency) {}

bool IncomeExpenseDialog::Bond() const {
    const PositionList& positions = data_.content.portfolio.positions;
    return positions.At(positions.Current()).IsBondKind();
}

void IncomeExpenseDialog::SetupWindow() {
    const PositionList& positions = data_.content.portfolio.positions;
    const Position& r = positions.At(positions.Current());
    for (int id : {kAmount, kRate, kTax, kCredit}) UseFilterA(id);
    SetText(kTitle, r.Title());
    SetText(kTitle2, r.Title2());
    SetText(kSecurityNo, r.SecurityNo());
    SetChecked(kDividend, true);
    ShowDividend();
}

void IncomeExpenseDialog::ShowDividend() {
    const bool bond = Bond();
    SetText(kAmountLabel, bond ? "Zinseinnahme:" : "Bardividende:");
    SetText(kRateLabel, "Währungskurs:");
    SetText(kTaxLabel, bond ? "Kapitalertragst:" : "Kapitalertragst.:");
    // A bond has no corporation-tax credit: its label stays, empty.
    SetText(kCreditLabel, bond ? "" : "Körperschaftst.:");
    // Shows again whatever the other two layouts may have hidden, so the buttons can be clicked in
    // any order.
    for (int id : {kAmount, kRate, kTax, kRateLabel, kTaxLabel, kCreditLabel}) SetVisible(id, true);
    SetVisible(kCredit, !bond);
    // Each click here replaces a typed rate with the table's rate. ShowRights does not fill the
    // field and shows the text it finds there.
    SetText(kRate, CompactText(data_.currencies.Rate(selectedCurrency_), 10, 7));
    booking_ = 1;
}

void IncomeExpenseDialog::ShowRights() {
    SetText(kAmountLabel, "Einnahme Bez.R.:");
    SetText(kRateLabel, "Währungskurs:");
    // For a bond the amount field goes, and Ok then reads neither amount nor rate.
    SetVisible(kAmount, !Bond());
    SetVisible(kRate, true);
    SetVisible(kRateLabel, true);
    for (int id : {kTax, kCredit, kTaxLabel, kCreditLabel}) SetVisible(id, false);
    booking_ = 2;
}

void IncomeExpenseDialog::ShowLimitFee() {
    SetText(kAmountLabel, "Limitgebühr:");
    SetVisible(kAmount, true);
    for (int id : {kRate, kTax, kCredit, kRateLabel, kTaxLabel, kCreditLabel})
        SetVisible(id, false);
    booking_ = 3;
}

void IncomeExpenseDialog::Command(int id) {
    // Each button acts on every click, whether or not it was selected before.
    if (id == kDividend) ShowDividend();
    if (id == kRights) ShowRights();
    if (id == kLimitFee) ShowLimitFee();
}

void IncomeExpenseDialog::Ok() {
    PositionList& positions = data_.content.portfolio.positions;
    const int kind = positions.At(positions.Current()).Kind();
    const bool bond = Bond();
    ClearErrors();
    // Values that a booking does not read stay 0, such as the tax credit of anything but a share.
    double amount = 0, rate = 0, tax = 0, credit = 0;
    if (booking_ == 1) {
        amount = Number(kAmount);
        rate = Number(kRate);
        tax = Number(kTax);
        if (kind == kShare) credit = Number(kCredit);
    } else if (booking_ == 2 && !bond) {
        amount = Number(kAmount);
        rate = Number(kRate);
    } else if (booking_ == 3) {
        amount = Number(kAmount);
    }
    // Neither record nor header has been touched yet, so a refused field leaves both as they were
    // and the dialog open.
    if (ReportErrors()) return;

    // Kind and title stay: the record is changed where it stands.
    Position& r = positions.MutableAt(positions.Current());
    PortfolioHeader& header = data_.content.portfolio.header;
    if (booking_ == 1) BookDividend(r, header, amount, rate, tax, credit);
    if (booking_ == 2) BookSubscriptionRights(r, header, amount, rate);
    if (booking_ == 3) BookLimitFee(r, header, amount);
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
