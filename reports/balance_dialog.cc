/*
 * Fills the balance window in one pass while it is set up: the totals are recomputed in the
 * caller's portfolio, the figures are derived from its header, and each is written as text into
 * its control. The dialog holds only references, so the portfolio and the currency table must
 * outlive it.
 */
#include "reports/balance_dialog.h"

#include <utility>

#include "arithmetic/totals.h"
#include "data/dates.h"
#include "reports/book_texts.h"

namespace falbrix::reports {

BalanceDialog::BalanceDialog(platform::Host& host, platform::Window* owner, Portfolio& portfolio,
                             const CurrencyTable& currencies)
    : Window(host, "BILANZ", owner), portfolio_(portfolio), currencies_(currencies) {}

void BalanceDialog::SetupWindow() {
    // Must come first: BalanceFiguresOf is given nothing but the header, so without this step it
    // would work from the totals stored earlier.
    RecomputeTotals(portfolio_, currencies_);
    const BalanceFigures f = BalanceFiguresOf(portfolio_.header);
    const std::string currency = portfolio_.header.TradeCurrency();
    SetText(kToday, TodayText());
    SetText(kRefDate, f.refDateText);
    const std::pair<int, double> amounts[] = {
        {kCapital, f.capital},
        {kMarketValue, f.marketValue},
        {kLiquidity, f.liquidity},
        {kDepotValue, f.depotValue},
        {kGain, f.gain},
        {kCapitalChange, f.capitalChange},
        {kMarketValueChange, f.marketValueChange},
        {kLiquidityChange, f.liquidityChange},
        {kDepotValueChange, f.depotValueChange},
        {kGainChange, f.gainChange},
    };
    for (const auto& [id, amount] : amounts) SetText(id, AmountText(amount, currency));
    SetText(kGainPercent, PercentText(f.gainPercent, " % "));
    SetText(kGainPercentChange, PercentText(f.gainPercentChange, " % "));
}

}  // namespace falbrix::reports
