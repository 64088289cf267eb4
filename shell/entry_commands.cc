// The commands of the main window that change the portfolio through an
// entry dialog.
#include "data/currency_table.h"
#include "dialogs/buy_dialog.h"
#include "dialogs/currency_rate_dialog.h"
#include "dialogs/price_update_dialog.h"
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
