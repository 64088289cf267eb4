/*
 * Computes the totals over the sold records once, when the window is set up, and writes them into
 * its fields, the amounts in the header's trade currency.
 */
#include "reports/transaction_balance_dialog.h"

#include "arithmetic/totals.h"
#include "reports/book_texts.h"

namespace falbrix::reports {

TransactionBalanceDialog::TransactionBalanceDialog(platform::Host& host, platform::Window* owner,
                                                   const PortfolioHeader& header,
                                                   TransactionList& sales)
    : Window(host, "TBILANZ", owner), header_(header), sales_(sales) {}

void TransactionBalanceDialog::SetupWindow() {
    // The walk moves the cursor of the caller's own list, so code that relies on a current record
    // must seek again afterwards.
    const TransactionBalance b = TransactionBalanceOf(sales_);
    const std::string currency = header_.TradeCurrency();
    SetText(kPurchaseCost, AmountText(b.purchaseCost, currency));
    SetText(kSaleProceeds, AmountText(b.saleProceeds, currency));
    SetText(kIncome, AmountText(b.income, currency));
    SetText(kGain, AmountText(b.gain, currency));
    SetText(kGainPercent, PercentText(b.gainPercent, " %"));
}

}  // namespace falbrix::reports
