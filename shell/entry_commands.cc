// The commands of the main window that change the portfolio through an
// entry dialog.
#include "data/currency_table.h"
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
    Position buffer;
    // The dialogs change each record where it stands, so First and Next
    // meet every position once, twins of equal kind and title included.
    for (bool more = positions.First(buffer); more; more = positions.Next(buffer)) {
        dialogs::PriceUpdateDialog dialog(host(), this, state_.data.content.portfolio);
        host().RunModal(dialog);
        if (dialog.Cancelled()) break;
    }
}

void MainWindow::ChangeTargetPrice() {
    dialogs::TargetPriceDialog dialog(host(), this, state_.data.content.portfolio);
    host().RunModal(dialog);
}

void MainWindow::IncomeAndExpenses() {
    dialogs::IncomeExpenseDialog dialog(host(), this, state_.data, state_.selectedCurrency);
    host().RunModal(dialog);
}

void MainWindow::MergePositions() {
    const int selected = Selection(id::kList);
    dialogs::MergeDialog dialog(host(), this, state_.data, selected < 0 ? 0 : selected);
    host().RunModal(dialog);
}

void MainWindow::DeletePosition() {
    dialogs::DeletePositionDialog dialog(host(), this, state_.data.content.portfolio);
    host().RunModal(dialog);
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
    for (int row = 1; row < kCurrencyRows; ++row) {
        dialogs::CurrencyRateDialog dialog(host(), this, currencies, row);
        host().RunModal(dialog);
        if (dialog.Cancelled()) break;
    }
    // Whatever the dialogs did: the rates must not be lost at the next start.
    if (!SaveCurrencyTable(state_.data.config.CurrencyFile(), currencies))
        Message("Die Währungstabelle konnte nicht gespeichert werden.", "Datei-Fehler", Icon::Stop);
}

}  // namespace falbrix::shell
