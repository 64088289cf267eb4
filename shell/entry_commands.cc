// The commands of the main window that change the portfolio through an
// entry dialog.
#include <set>

#include "arithmetic/euro.h"
#include "data/currency_table.h"
#include "data/dates.h"
#include "dialogs/buy_dialog.h"
#include "dialogs/capital_dialog.h"
#include "dialogs/currency_rate_dialog.h"
#include "dialogs/delete_position_dialog.h"
#include "dialogs/income_expense_dialog.h"
#include "dialogs/master_data_dialog.h"
#include "dialogs/merge_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/price_update_dialog.h"
#include "dialogs/program_settings_dialog.h"
#include "dialogs/sale_dialog.h"
#include "dialogs/target_price_dialog.h"
#include "shell/main_window.h"

namespace falbrix::shell {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

void MainWindow::Buy() {
    do {
        dialogs::BuyDialog dialog(host(), this, state_.data, state_.selectedCurrency);
        host().RunModal(dialog);
        RefreshList();
        modified_ = true;
    } while (Message("Weitere Wertpapiere kaufen ?", "Weitere Käufe ?", Icon::Question,
                     Buttons::YesNo) == Answer::Yes);
}

void MainWindow::Sell() {
    dialogs::SaleDialog dialog(host(), this, state_.data);
    host().RunModal(dialog);
}

void MainWindow::EditPosition() {
    dialogs::EditPositionDialog dialog(host(), this, state_.data, state_.selectedCurrency);
    host().RunModal(dialog);
}

void MainWindow::NewPrices() {
    PositionList& positions = state_.data.content.portfolio.positions;
    const PortfolioHeader& header = state_.data.content.portfolio.header;
    Position buffer;
    std::vector<TypedPrice> typed;
    // The dialogs change each record where it stands, so First and Next
    // meet every position once, twins of equal kind and title included.
    for (bool more = positions.First(buffer); more; more = positions.Next(buffer)) {
        dialogs::PriceUpdateDialog dialog(host(), this, state_.data.content.portfolio);
        const int result = host().RunModal(dialog);
        if (dialog.Cancelled()) break;
        if (result != platform::kIdOk) continue;
        const Position& priced = positions.At(positions.Current());
        typed.push_back({NormalCode(priced.SecurityNo()), priced.CurrentPrice(),
                         PriceCurrencyOf(priced, state_.data.currencies, header)});
    }
    // A typed price is a fact of the market: archived now, not at the save.
    if (PriceArchive* archive = History().ForPortfolio(header))
        ArchiveTypedPrices(*archive, typed, TodayDayNumber());
}

void MainWindow::ChangeTargetPrice() {
    dialogs::TargetPriceDialog dialog(host(), this, state_.data.content.portfolio);
    host().RunModal(dialog);
}

void MainWindow::IncomeAndExpenses() {
    const PositionList& positions = state_.data.content.portfolio.positions;
    const Position before = positions.At(positions.Current());
    dialogs::IncomeExpenseDialog dialog(host(), this, state_.data, state_.selectedCurrency);
    if (host().RunModal(dialog) != platform::kIdOk) return;
    // The file keeps the sums; the day of the booking goes into the archive
    // at the next save.
    const Position& after = positions.At(positions.Current());
    const std::string wkn = NormalCode(after.SecurityNo());
    const int today = TodayDayNumber();
    // In the currency of the day: a later change to the Euro leaves the archive alone.
    const std::string currency =
        HomeIsoOf(state_.data.content.portfolio.header, state_.data.currencies);
    if (const double income = after.Income() - before.Income(); income != 0)
        History().AddBooking({wkn, today, BookingKind::kIncome, income, currency});
    if (const double fee = after.LimitFees() - before.LimitFees(); fee != 0)
        History().AddBooking({wkn, today, BookingKind::kLimitFee, fee, currency});
}

void MainWindow::MergePositions() {
    const int selected = Selection(id::kList);
    dialogs::MergeDialog dialog(host(), this, state_.data, selected < 0 ? 0 : selected);
    host().RunModal(dialog);
}

void MainWindow::DeletePosition() {
    const std::set<std::string> before = RecordedWkns();
    dialogs::DeletePositionDialog dialog(host(), this, state_.data.content.portfolio);
    host().RunModal(dialog);
    ForgetVanishedWkns(before);
}

std::set<std::string> MainWindow::RecordedWkns() const {
    std::set<std::string> wkns;
    for (const PositionList* list :
         {&state_.data.content.portfolio.positions, &state_.data.content.transactions})
        for (const Position& p : list->Items()) wkns.insert(NormalCode(p.SecurityNo()));
    return wkns;
}

void MainWindow::ForgetVanishedWkns(const std::set<std::string>& before) {
    // A deletion takes a record back as if it never was; so go the dated
    // bookings of its security once no record of it is left.
    const std::set<std::string> now = RecordedWkns();
    for (const std::string& wkn : before)
        if (!now.contains(wkn)) History().ForgetBookings(wkn);
}

void MainWindow::Capital() {
    dialogs::CapitalDialog dialog(host(), this, state_.data.content.portfolio.header);
    host().RunModal(dialog);
}

void MainWindow::DepotFees() {
    dialogs::DepotFeeDialog dialog(host(), this, state_.data.content.portfolio.header);
    host().RunModal(dialog);
}

void MainWindow::MasterData() {
    dialogs::MasterDataDialog dialog(host(), this, state_.data.content.portfolio.header);
    host().RunModal(dialog);
}

void MainWindow::PortfolioSettings() {
    PortfolioHeader& header = state_.data.content.portfolio.header;
    const PortfolioHeader headerBefore = header;
    const CurrencyTable tableBefore = state_.data.currencies;
    dialogs::OptionsDialog dialog(host(), this, state_.data.content, state_.data.currencies);
    host().RunModal(dialog);
    // Changed settings are the portfolio's: closing must ask before they are lost.
    if (header != headerBefore || dialog.ConvertedToEuro()) modified_ = true;
    // The next start must pair the trade currency with the rows arranged for it.
    if (state_.data.currencies != tableBefore) SaveCurrencies();
}

void MainWindow::ProgramSettings() {
    dialogs::ProgramSettingsDialog dialog(host(), this, state_.data.settings);
    host().RunModal(dialog);
    // Written whatever the dialog ended with; its result is not examined.
    SaveSettings(state_.data.config.SettingsFile(), state_.data.settings);
}

void MainWindow::SaveCurrencies() {
    if (!SaveCurrencyTable(state_.data.config.CurrencyFile(), state_.data.currencies))
        Message("Die Währungstabelle konnte nicht gespeichert werden.", "Datei-Fehler", Icon::Stop);
}

void MainWindow::UpdateRates() {
    CurrencyTable& currencies = state_.data.currencies;
    std::vector<int> typed;
    for (int row = 1; row < kCurrencyRows; ++row) {
        dialogs::CurrencyRateDialog dialog(host(), this, currencies, row);
        const int result = host().RunModal(dialog);
        if (dialog.Cancelled()) break;
        if (result == platform::kIdOk) typed.push_back(row);
    }
    // Whatever the dialogs did: the rates must not be lost at the next start.
    if (!SaveCurrencyTable(state_.data.config.CurrencyFile(), currencies))
        Message("Die Währungstabelle konnte nicht gespeichert werden.", "Datei-Fehler", Icon::Stop);
    // The rates the user confirmed are today's in the archive, which says
    // nothing of what a portfolio holds.
    if (PriceArchive* archive = History().FolderForWriting())
        ArchiveTypedRates(*archive, currencies, typed, IsoCodeOf(currencies.Code(0)),
                          TodayDayNumber());
}

}  // namespace falbrix::shell
