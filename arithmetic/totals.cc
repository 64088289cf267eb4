/*
 * Sums what the positions are worth into the header's market value and gain, and turns the header
 * into the figures of a balance. The reference fields carry the comparison: PrepareSave fills them
 * with the day's values, PrepareLoadedPortfolio refills the header's from the stored totals, and
 * BalanceFiguresOf subtracts them from the current ones. One copies the totals after recomputing
 * them, the other before, and neither order can be swapped.
 */
#include "arithmetic/totals.h"

#include "arithmetic/position_figures.h"
#include "data/real48.h"

namespace falbrix {

namespace {

void SetTotals(PortfolioHeader& header, double marketValue) {
    header.SetMarketValue(marketValue);
    // From the unrounded sum: only the stored fields are rounded.
    header.SetGain((marketValue + header.Liquidity()) - header.Capital());
}

}  // namespace

void RecomputeTotals(Portfolio& portfolio, const CurrencyTable& currencies) {
    PortfolioHeader& header = portfolio.header;
    const Valuation valuation(currencies, header);
    double sum = 0.0;
    for (const Position& p : portfolio.positions.Items())
        sum = MarketValueTermOf(p, valuation).Sum() + sum;
    portfolio.positions.FinishWalk();
    // With no positions the sum is 0, which leaves a gain of Liquidity - Capital.
    SetTotals(header, sum);
}

double DepotValueOf(const PortfolioHeader& header) {
    return header.MarketValue() + header.Liquidity();
}

BalanceFigures BalanceFiguresOf(const PortfolioHeader& h) {
    BalanceFigures f;
    f.capital = h.Capital();
    f.marketValue = h.MarketValue();
    f.liquidity = h.Liquidity();
    f.depotValue = DepotValueOf(h);
    f.gain = h.Gain();
    if (f.capital > 0) f.gainPercent = (f.depotValue - f.capital) / f.capital * 100.0;
    f.refDateText = h.RefDateText();
    f.capitalChange = f.capital - h.RefCapital();
    f.marketValueChange = f.marketValue - h.RefMarketValue();
    f.liquidityChange = f.liquidity - h.RefLiquidity();
    // Added up term by term rather than from two depot values; regrouping can change the last
    // digits.
    f.depotValueChange = (f.liquidity - h.RefLiquidity()) + f.marketValue - h.RefMarketValue();
    f.gainChange = f.gain - h.RefGain();
    const double refCapital = h.RefCapital();
    // A difference in percentage points, not a relative change: a gain of 100 on capital 1000
    // against 40 on 800 gives 10 - 5 = 5.
    if (refCapital > 0 && f.capital > 0)
        f.gainPercentChange = f.gain / f.capital * 100.0 - h.RefGain() / refCapital * 100.0;
    return f;
}

void PrepareLoadedPortfolio(Portfolio& portfolio, const CurrencyTable& currencies) {
    PortfolioHeader& header = portfolio.header;
    // The references are the totals the last save stored, taken before
    // anything is recomputed.
    header.SetRefLiquidity(header.Liquidity());
    header.SetRefCapital(header.Capital());
    header.SetRefMarketValue(header.MarketValue());
    header.SetRefGain(header.Gain());

    // RecomputeTotals and each position's accrued interest in one pass: a
    // bond's term holds the same interest, a share's and an option's is 0.
    const Valuation valuation(currencies, header);
    PositionList& list = portfolio.positions;
    double sum = 0.0;
    for (int i = 0; i < list.Count(); ++i) {
        Position& p = list.MutableAt(i);
        const MarketValueTerm term = MarketValueTermOf(p, valuation);
        sum = term.Sum() + sum;
        p.SetAccruedInterest(term.accruedInterest);
    }
    SetTotals(header, sum);
    // The copied record goes unused; the call is made for the cursor, which it puts back on the
    // first position.
    Position first;
    list.First(first);
}

void PrepareSave(Portfolio& portfolio, const CurrencyTable& currencies) {
    PortfolioHeader& header = portfolio.header;
    const std::string today = TodayText();
    // A load leaves this date and the positions' reference fields as stored, so they still
    // describe the save they came from.
    header.SetRefDateText(today);
    // Has to precede the copies below, or the references would take totals from an earlier
    // valuation.
    RecomputeTotals(portfolio, currencies);
    header.SetRefMarketValue(header.MarketValue());
    header.SetRefLiquidity(header.Liquidity());
    header.SetRefCapital(header.Capital());
    header.SetRefGain(header.Gain());

    const Valuation valuation(currencies, header);
    PositionList& list = portfolio.positions;
    for (int i = 0; i < list.Count(); ++i) {
        Position& p = list.MutableAt(i);
        p.SetRefRate(valuation.Rate(p));
        p.SetRefAccruedInterest(valuation.AccruedInterestToday(p));
        p.SetRefPrice(p.CurrentPrice());
        p.SetRefIncome(p.Income());
        p.SetRefDate(today);
    }
    list.FinishWalk();
}

TransactionBalance TransactionBalanceOf(TransactionList& transactions) {
    TransactionBalance b;
    for (const Position& t : transactions.Items()) {
        b.purchaseCost = b.purchaseCost + PurchaseCost(t);
        b.saleProceeds = b.saleProceeds + SaleProceeds(t);
        b.income = b.income + t.Income();
    }
    transactions.FinishWalk();
    // A purchase cost of 1000, proceeds of 1100 and income of 50 give a gain of 150, or 15
    // percent.
    b.gain = (b.saleProceeds - b.purchaseCost) + b.income;
    b.gainPercent = PercentOf(b.gain, b.purchaseCost);
    return b;
}

}  // namespace falbrix
