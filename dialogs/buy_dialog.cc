/*
 * Runs the purchase form in two modes: a new position, or corrections to the one at the list's
 * cursor. Both fill the fields in SetupWindow and pass through ReadInto at OK, which gathers input
 * errors for ReportErrors. Only a read without errors is booked against the portfolio header and
 * then put into the list. The currency travels separately, as a row number in an int shared with
 * the caller.
 */
#include "dialogs/buy_dialog.h"

#include "arithmetic/bookings.h"
#include "data/numbers.h"
#include "dialogs/currency_choice_dialog.h"

namespace falbrix::dialogs {

using namespace buy;

namespace {

constexpr int kBondFields[] = {kInterestRate,      kInterestDate,      kMaturity,
                               kInterestRateLabel, kInterestDateLabel, kMaturityLabel};

}  // namespace

BuyDialog::BuyDialog(platform::Host& host, platform::Window* owner, ProgramData& data,
                     int& selectedCurrency)
    : EntryDialog(host, "KAUFEN", owner), data_(data), selectedCurrency_(selectedCurrency) {}

void BuyDialog::SetupWindow() {
    SetChecked(kShareButton, true);
    SetKind(kShare);
    for (int id : {kNominal, kRate, kPrice, kTarget, kInterestRate}) UseFilterA(id);
    UseFilterB(kFees);
    for (int id : {kDate, kInterestDate, kMaturity}) UseDate(id);
    SetText(kDate, TodayText());
}

// A kind outside 0 to 3 is entered as 0: 4 hides the bond fields and leaves kind_ at 0. The date
// label is rewritten for two kinds only; the others keep its last text.
void BuyDialog::SetKind(int kind) {
    const bool bondFields = kind >= 1 && kind <= 3;
    for (int id : kBondFields) SetVisible(id, bondFields);
    if (kind == kBond) SetText(kInterestDateLabel, "Zinstermin:");
    if (kind == kZeroCouponBond) SetText(kInterestDateLabel, "Laufzeitbeginn:");
    kind_ = kind >= 0 && kind <= 3 ? kind : 0;
}

void BuyDialog::Command(int id) {
    // A radio button acts only when the click left it selected.
    if ((id == kShareButton || id == kBondButton || id == kZeroBondButton) && Checked(id))
        SetKind(id == kShareButton ? kShare : id == kBondButton ? kBond : kZeroCouponBond);
}

void BuyDialog::FocusGained(int id) {
    // The choice opens as soon as the field gains the focus. choosing_ blocks a second one if
    // closing the first hands the focus back here, and it is cleared only after the focus has
    // moved to the rate.
    if (id != kCurrency || choosing_) return;
    choosing_ = true;
    CurrencyChoiceDialog choice(host(), this, data_.currencies, selectedCurrency_);
    host().RunModal(choice);
    // Runs however the choice ended: the name and rate are refilled from the current selection, so
    // a rate typed earlier is replaced.
    SetText(kCurrency, data_.currencies.Name(selectedCurrency_));
    SetFocus(kRate);
    SetText(kRate, CompactText(data_.currencies.Rate(selectedCurrency_), 10, 7));
    choosing_ = false;
}

void BuyDialog::ReadInto(Position& r) {
    r.SetTitle(Text(kTitle));
    r.SetTitle2(Text(kTitle2));
    r.SetBank(Text(kBank));
    r.SetSecurityNo(Text(kSecurityNo));
    r.SetNominal(Number(kNominal));
    r.SetPurchaseRate(Number(kRate));
    r.SetPurchasePrice(Number(kPrice));
    r.SetPurchaseFees(Number(kFees));
    if (kind_ > 1) r.SetInterestRate(Number(kInterestRate));
    r.SetTargetPrice(Number(kTarget));
    r.SetPurchaseDate(Date(kDate));
    if (kind_ > 1) {
        r.SetInterestDate(Date(kInterestDate));
        r.SetMaturityDate(Date(kMaturity));
    } else {
        // An edited record starts as a copy of the old one, so the dates must be overwritten here;
        // otherwise a position changed to a kind without them would keep its old ones.
        r.SetInterestDate(kNoDate);
        r.SetMaturityDate(kNoDate);
    }
    r.SetKind(static_cast<std::int16_t>(kind_));
    // Taken from the shared selection; the text in the currency field is not read.
    r.SetCurrencyIndex(static_cast<std::int16_t>(selectedCurrency_));
}

void BuyDialog::Ok() {
    Position r;
    ClearErrors();
    ReadInto(r);
    // A count that cannot be read also arrives as 0, so this box then follows the number box.
    const bool zeroCount = r.Nominal() == 0.0;
    const bool errors = ReportErrors();
    if (zeroCount)
        InputErrorBox(*this,
                      "Achtung, die Stückzahl wurde mit 0 angegeben !!!  Bitte Korrigieren Sie!");
    if (errors || zeroCount) return;

    Portfolio& portfolio = data_.content.portfolio;
    // Tested before BookPurchase, so that a full list cannot leave a purchase in the header
    // without its position.
    if (portfolio.positions.Count() >= kMaxListItems) {
        Message(
            "Das Depot kann keine weiteren Wertpapiere aufnehmen. Der Kauf wurde nicht "
            "gebucht.",
            kListFullCaption, platform::Icon::Stop);
        return;
    }
    BookPurchase(r, portfolio.header, data_.currencies);
    portfolio.positions.SetAddMode();
    portfolio.positions.Put(r, false);
    EndDialog(platform::kIdOk);
}

EditPositionDialog::EditPositionDialog(platform::Host& host, platform::Window* owner,
                                       ProgramData& data, int& selectedCurrency)
    : BuyDialog(host, owner, data, selectedCurrency) {
    PositionList& positions = data.content.portfolio.positions;
    const int at = positions.Current();
    // A copy, since the original values are needed again at OK. With no valid cursor old_ stays a
    // default Position.
    if (at >= 0 && at < positions.Count()) old_ = positions.At(at);
}

void EditPositionDialog::SetupWindow() {
    BuyDialog::SetupWindow();
    // The base class has set up a new purchase with the share button on. It is cleared first, so a
    // kind that matches no test below leaves no button checked.
    SetChecked(kShareButton, false);
    const int kind = old_.Kind();
    if (kind == kShare || kind == kOption) SetChecked(kShareButton, true);
    if (kind == kBond) SetChecked(kBondButton, true);
    if (kind == kZeroCouponBond) SetChecked(kZeroBondButton, true);
    SetKind(kind);

    SetText(kTitle, old_.Title());
    SetText(kTitle2, old_.Title2());
    SetText(kSecurityNo, old_.SecurityNo());
    SetText(kBank, old_.Bank());
    SetText(kDate, old_.PurchaseDate());
    SetText(kCurrency, data_.currencies.Name(old_.CurrencyIndex()));
    // ReadInto stores this selection as the position's currency. Without this line, OK without a
    // visit to the currency field would store whichever currency was chosen last. The new value
    // stays after a cancel.
    selectedCurrency_ = old_.CurrencyIndex();
    if (kind > 1) {
        SetText(kInterestDate, old_.InterestDate());
        SetText(kMaturity, old_.MaturityDate());
    }
    SetText(kNominal, NominalFieldText(old_.Nominal()));
    SetText(kRate, CompactText(old_.PurchaseRate(), 10, 7));
    SetText(kPrice, CompactText(old_.PurchasePrice(), 10, 3));
    SetText(kFees, CompactText(old_.PurchaseFees(), 10, 3));
    SetText(kTarget, CompactText(old_.TargetPrice(), 10, 3));
    if (kind > 1) SetText(kInterestRate, CompactText(old_.InterestRate(), 10, 7));
}

void EditPositionDialog::Ok() {
    // Starts from the old record so that whatever the form does not hold is carried over.
    Position edited = old_;
    ClearErrors();
    ReadInto(edited);
    if (ReportErrors()) return;

    Portfolio& portfolio = data_.content.portfolio;
    // Needs the record before and after the edit, so old_ must stay untouched until here.
    RebookEditedPosition(old_, edited, portfolio.header, data_.currencies);
    portfolio.positions.Put(edited, true);
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
