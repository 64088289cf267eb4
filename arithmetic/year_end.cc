/*
 * Closes a year by zeroing the running sums and making the recomputed depot value the new capital,
 * against which later gains are counted.
 */
#include "arithmetic/year_end.h"

#include "arithmetic/totals.h"
#include "data/numbers.h"

namespace falbrix {

std::string YearEndDoneMessage(double capital) {
    return "Die Auswertung ist durchgeführt. Alle laufenden Summen wurden zurückgesetzt. "
           "Der Wert für das eingesetzte Kapital lautet nun: " +
           FixedText(capital, 10, 2);
}

void YearEndReset(Portfolio& portfolio, const CurrencyTable& currencies) {
    PortfolioHeader& h = portfolio.header;
    h.SetSumTaxCredit(0);
    h.SetSumWithholdingTax(0);
    h.SetSumFees(0);
    h.SetSumIncome(0);
    h.SetSumGainTaxable(0);
    h.SetSumGainTaxFree(0);
    h.SetMarketValue(0);
    RecomputeTotals(portfolio, currencies);
    const double capital = DepotValueOf(h);
    h.SetCapital(capital);
    h.SetRefCapital(capital);
    // RecomputeTotals set the gain against the old capital, so it is taken again here: market
    // value 900 and liquidity 200 make the capital 1100 and the gain 0.
    h.SetGain(DepotValueOf(h) - h.Capital());

    PositionList& list = portfolio.positions;
    for (int i = 0; i < list.Count(); ++i) {
        Position& p = list.MutableAt(i);
        p.SetTaxCredit(0);
        p.SetWithholdingTax(0);
    }
    list.FinishWalk();
}

}  // namespace falbrix
