// The portfolio totals kept in the header (market value and gain), the
// figures of the balance, and the reference snapshot taken at every save and
// read back at every load.
#pragma once

#include <string>

#include "data/currency_table.h"
#include "data/portfolio.h"

namespace falbrix {

// Sets MarketValue to the sum S of the positions' terms (MarketValueTermOf:
// the value net of the fictitious sale fees, bonds with today's accrued
// interest) and Gain to (S + Liquidity) - Capital with S unrounded. Leaves
// the list's cursor on the last position, as the walk over the list does.
void RecomputeTotals(Portfolio& portfolio, const CurrencyTable& currencies);

// MarketValue + Liquidity: a figure, not a stored field, so not rounded.
double DepotValueOf(const PortfolioHeader& header);

// What the balance shows, from a header whose totals were just recomputed.
struct BalanceFigures {
    double capital = 0;
    double marketValue = 0;
    double liquidity = 0;
    double depotValue = 0;
    double gain = 0;
    double gainPercent = 0;  // 0 unless the capital is positive
    std::string refDateText;
    double capitalChange = 0;
    double marketValueChange = 0;
    double liquidityChange = 0;
    double depotValueChange = 0;
    double gainChange = 0;
    double gainPercentChange = 0;  // 0 unless both capitals are positive
};
BalanceFigures BalanceFiguresOf(const PortfolioHeader& header);

// Right after a file was read: the stored totals become the reference
// values, then totals and every position's accrued interest are recomputed
// for today; the cursor goes back to the first position.
void PrepareLoadedPortfolio(Portfolio& portfolio, const CurrencyTable& currencies);

// Right before a file is written: today becomes the reference date, and the
// header's and every position's reference fields take today's values. Meant
// for the copy that is written, never for the portfolio in memory.
void PrepareSave(Portfolio& portfolio, const CurrencyTable& currencies);

// The totals of all sold records; walks the list's cursor to the last record.
struct TransactionBalance {
    double purchaseCost = 0;  // B
    double saleProceeds = 0;  // S, without the interest received at a bond's sale
    double income = 0;        // I
    double gain = 0;          // (S - B) + I
    double gainPercent = 0;   // 0 when B is 0
};
TransactionBalance TransactionBalanceOf(TransactionList& transactions);

}  // namespace falbrix
