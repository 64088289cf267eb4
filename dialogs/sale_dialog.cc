/*
 * Sells pieces of the position at the list's cursor. The constructor copies that record,
 * SetupWindow fills the fields from the copy, and Ok builds a second record for the sold pieces,
 * checks it and passes both to BookSale. After a successful booking the balance window runs, which
 * also books the realised gain, and then this dialog closes.
 */
#include "dialogs/sale_dialog.h"

#include <algorithm>
#include <cmath>

#include "arithmetic/bookings.h"
#include "arithmetic/valuation.h"
#include "data/numbers.h"
#include "dialogs/sale_balance_dialog.h"

namespace falbrix::dialogs {

using namespace sale;

SaleDialog::SaleDialog(platform::Host& host, platform::Window* owner, ProgramData& data)
    : EntryDialog(host, "VERKAUF", owner), data_(data) {
    PositionList& positions = data.content.portfolio.positions;
    const int at = positions.Current();
    // With the cursor outside the list, position_ keeps its initial value instead of reading past
    // the end.
    if (at >= 0 && at < positions.Count()) position_ = positions.At(at);
}

void SaleDialog::SetupWindow() {
    // No more pieces than are held: the nominal cut to a whole number.
    // (Held inside what a long holds; a damaged negative nominal lets nothing pass.)
    const long holding = static_cast<long>(std::clamp(std::trunc(position_.Nominal()), -1.0, 1e15));
    // A holding of 12.5 allows 0 to 12. A nominal of -3 is clamped to -1, and no number lies in 0
    // to -1.
    SetRule(kNominal, platform::InputRule::WholeRange(
                          0, holding,
                          {"Sie können nicht mehr Stücke verkaufen, als Sie im Bestand haben.",
                           "Nominalwert falsch eingegeben !", platform::Icon::Exclamation,
                           platform::Buttons::Ok}));
    for (int id : {kRate, kPrice, kFees}) UseFilterA(id);
    UseDate(kDate);
    UseFilterB(kInterest);

    SetText(kTitle, position_.Title());
    SetText(kTitle2, position_.Title2());
    SetText(kSecurityNo, position_.SecurityNo());
    SetText(kBank, position_.Bank());
    SetText(kCurrency, data_.currencies.Name(position_.CurrencyIndex()));

    SetText(kDate, TodayText());
    SetText(kRate, CompactText(data_.currencies.Rate(position_.CurrencyIndex()), 10, 4));
    SetText(kPrice, CompactText(position_.CurrentPrice(), 10, 2));
    SetText(kNominal, NominalFieldText(position_.Nominal()));
    const Valuation valuation(data_.currencies, data_.content.portfolio.header);
    SetText(kInterest, CompactText(valuation.AccruedInterestToday(position_), 10, 2));
    // Ok reads the interest field under the same test, so the two must change together.
    const bool bondKind = position_.Kind() > 1;
    SetVisible(kInterest, bondKind);
    SetVisible(kInterestLabel, bondKind);
}

void SaleDialog::Ok() {
    if (Message("Alle Eingaben korrekt ?", "Verkauf bestätigen", platform::Icon::Question,
                platform::Buttons::YesNo) != platform::Answer::Yes)
        return;

    // The entries go into a copy, because BookSale also needs position_ as it was on opening.
    Position s = position_;
    ClearErrors();
    s.SetNominal(Number(kNominal));
    s.SetCurrentRate(Number(kRate));
    s.SetCurrentPrice(Number(kPrice));
    s.SetSaleFees(Number(kFees));
    if (position_.Kind() > 1) s.SetAccruedInterest(Number(kInterest));
    const bool zeroCount = s.Nominal() == 0.0;
    const std::string date = Date(kDate);
    // After a refused date the copy keeps the date it came with.
    if (!dateError_) s.SetCurrentDate(date);
    const bool errors = ReportErrors();
    if (zeroCount)
        InputErrorBox(*this,
                      "Achtung, Die Anzahl der Verkauften Stücke wurde mit 0 angegeben !!!  Bitte "
                      "Korrigieren Sie!");
    // Left only after both reports, so one click can show the field errors and the zero count
    // together.
    if (errors || zeroCount) return;

    // Applies the range from SetupWindow to the text as it stands now, so that a count above the
    // holding stops before the booking.
    const platform::ControlState& nominal = Control(kNominal);
    if (auto failure = platform::TestOnLeave(nominal.rule, nominal.text)) {
        host().MessageBox(this, *failure);
        return;
    }

    if (!BookSale(s, position_, data_.content, data_.currencies)) {
        // Only a full list is "Depot voll"; the booking refuses a position
        // that is no longer the one the dialog opened on as well.
        if (data_.content.transactions.Count() >= kMaxListItems)
            Message(
                "Das Depot kann keine weiteren Verkäufe aufnehmen. Der Verkauf wurde nicht "
                "gebucht.",
                kListFullCaption, platform::Icon::Stop);
        else
            Message("Dieser Posten kann nicht verkauft werden. Der Verkauf wurde nicht gebucht.",
                    "Wertpapiere verkaufen", platform::Icon::Stop);
        // The dialog stays open, and no gain is booked because the balance window is not run.
        return;
    }
    // Must follow a successful BookSale, since running this window changes the header. It gets s,
    // the sold pieces, not the whole holding.
    SaleBalanceDialog balance(host(), this, s, data_.content.portfolio.header);
    host().RunModal(balance);
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
