/*
 * Shows the figures of one sale and books its realised gain into the portfolio header as the
 * window is set up.
 */
#include "dialogs/sale_balance_dialog.h"

#include "arithmetic/bookings.h"
#include "data/numbers.h"

namespace falbrix::dialogs {

SaleBalanceDialog::SaleBalanceDialog(platform::Host& host, platform::Window* owner,
                                     const Position& sale, PortfolioHeader& header)
    : Window(host, "VAUSW", owner), sale_(sale), header_(header) {}

void SaleBalanceDialog::SetupWindow() {
    const SaleBalance b = SaleBalanceOf(sale_);
    const std::string currency = " " + header_.TradeCurrency();
    SetText(kOutlay, CompactText(b.outlay, 10, 2) + currency);
    SetText(kProceeds, CompactText(b.proceeds, 10, 2) + currency);
    SetText(kIncome, CompactText(b.income, 10, 2) + currency);
    SetText(kGain, CompactText(b.gain, 10, 2) + currency);
    SetText(kGainPercent, CompactText(b.gainPercent, 10, 2) + " % ");
    // Without a yearly gain nothing is written to this field.
    if (b.hasGainPerYear) SetText(kGainPerYear, CompactText(b.gainPerYear, 10, 2) + " %");
    SetText(kSpeculative, b.speculative ? "Ja" : "Nein");
    // The booking hangs on opening the window, not on OK, so the dialog must be run just once for
    // each sale.
    BookRealisedGain(sale_, header_);
}

}  // namespace falbrix::dialogs
