// Every figure shown for one held position, computed in one place. The four
// views of the main list (shell/list_lines.cc), the printed portfolio report
// (reports/portfolio_report.cc) and the single-position analysis
// (reports/position_analysis.cc) format from PositionFigures; RecomputeTotals
// adds MarketValueTermOf.
//
// The last cent of a figure depends on its order of operations. The report
// and the analysis have always formed some figures of the list in orders of
// their own, and their outputs must not move by a bit, so each keeps its own
// form in its own group below instead of sharing the list's.
//
// FiguresOf is always inlined: the main list of 32,767 positions is rebuilt
// on every refresh and each view shows a few of the figures; inlined, the
// compiler drops the rest (AccruedInterestOn is pure for that). Called, it
// would compute them all for every line.
#pragma once

#include "arithmetic/valuation.h"

namespace falbrix {

// What a held position adds to the portfolio's market value: its value at
// today's rate net of the fictitious sale fees, formed as value x factor,
// and for bonds the interest accrued up to today (computed afresh, not the
// stored field).
struct MarketValueTerm {
    double netValue = 0;
    double accruedInterest = 0;  // 0 for shares and options
    // The term as the totals add it; adding the 0 of a share leaves the bits.
    double Sum() const { return netValue + accruedInterest; }
};

inline MarketValueTerm MarketValueTermOf(const Position& p, const Valuation& valuation) {
    MarketValueTerm t;
    // Net as value x factor, not as value - fees like the list's sale value.
    t.netValue = ValueAt(p, p.CurrentPrice(), valuation.Rate(p)) * valuation.SaleFeeFactor(p);
    if (p.IsBondKind()) t.accruedInterest = valuation.AccruedInterestToday(p);
    return t;
}

struct PositionFigures {
    // Main list, views "Einkauf" (0), "Aktuell" (1) and "Gewinn" (2). The
    // report takes the rate and the purchase cost from here, the analysis
    // also the purchase fees.
    double purchaseFees = 0;  // purchase fees + limit fees
    double purchaseCost = 0;  // "Kaufwert": PurchaseCost
    double rate = 0;          // today's rate of the position's currency
    double value = 0;         // N x price at today's rate, "Kurswert" before fees
    double saleFees = 0;      // (1 - factor) x value
    double saleValue = 0;     // value - saleFees
    // Sale value plus income (bonds also the stored accrued interest) minus
    // the cost, and that per cent of the cost.
    double gain = 0;
    double gainPercent = 0;

    // Main list, view "Änderung" (3): today against the reference date.
    struct Changes {
        double price = 0;
        double rate = 0;
        double accruedInterest = 0;  // stored minus reference
        double income = 0;
        double gain = 0;     // gain - the gain at the reference price, rate and income
        double percent = 0;  // difference of the two percentages
    } change;

    // The printed portfolio report: net values as value x factor, today's
    // accrued interest, gains summed left to right, percentages multiplied
    // before they are divided.
    struct Report {
        MarketValueTerm term;  // the report adds the two parts one by one to its sum
        double gain = 0;
        double change = 0;  // since the reference date
        double gainPercent = 0;
        double changePercent = 0;
    } report;

    // The single-position analysis. For bonds the values are divided by 100
    // at other steps than in the list: the shown purchase and current value
    // after N x price x rate, the value the fees are taken from with the
    // price divided first. For shares and options they equal the list's.
    struct Analysis {
        double purchaseValue = 0;  // "Einkaufswert"
        double value = 0;          // "Aktueller Kurswert"
        double saleFees = 0;       // "fikt. Verkaufsspesen"
        double saleValue = 0;      // "Verkaufswert"
        double difference = 0;     // "EK/VK Differenz": saleValue - cost
        double gross = 0;          // "Brutto Erlöse": the stored accrued interest for every kind
    } analysis;
};

[[gnu::always_inline]] inline PositionFigures FiguresOf(const Position& p,
                                                        const Valuation& valuation) {
    PositionFigures f;
    const bool bond = p.IsBondKind();
    const double n = p.Nominal();
    const double price = p.CurrentPrice();
    const double factor = valuation.SaleFeeFactor(p);
    const auto feesOf = [factor](double value) { return (1.0 - factor) * value; };
    // Sale value plus income minus cost; bonds add their accrued interest
    // before the cost is subtracted.
    const auto gainOf = [bond](double saleValue, double income, double accrued, double cost) {
        const double received = saleValue + income;
        return (bond ? received + accrued : received) - cost;
    };

    f.purchaseFees = p.PurchaseFees() + p.LimitFees();
    f.purchaseCost = PurchaseCost(p);
    const double cost = f.purchaseCost;
    f.rate = valuation.Rate(p);
    f.value = ValueAt(p, price, f.rate);
    f.saleFees = feesOf(f.value);
    f.saleValue = f.value - f.saleFees;
    f.gain = gainOf(f.saleValue, p.Income(), p.AccruedInterest(), cost);
    f.gainPercent = PercentOf(f.gain, cost);

    const double refValue = ValueAt(p, p.RefPrice(), p.RefRate());
    const double refGain =
        gainOf(refValue - feesOf(refValue), p.RefIncome(), p.RefAccruedInterest(), cost);
    f.change.price = price - p.RefPrice();
    f.change.rate = f.rate - p.RefRate();
    f.change.accruedInterest = p.AccruedInterest() - p.RefAccruedInterest();
    f.change.income = p.Income() - p.RefIncome();
    f.change.gain = f.gain - refGain;
    f.change.percent = f.gainPercent - PercentOf(refGain, cost);

    const auto percentOfCost = [cost](double x) { return cost == 0.0 ? 0.0 : x * 100.0 / cost; };
    PositionFigures::Report& r = f.report;
    r.term = MarketValueTermOf(p, valuation);
    const double net = r.term.netValue;
    const double accrued = r.term.accruedInterest;
    r.gain = net - cost + p.Income() + accrued;
    r.change =
        net - refValue * factor + accrued - p.RefAccruedInterest() + p.Income() - p.RefIncome();
    r.gainPercent = percentOfCost(r.gain);
    r.changePercent = percentOfCost(r.change);

    PositionFigures::Analysis& a = f.analysis;
    a.purchaseValue = n * p.PurchasePrice() * p.PurchaseRate();
    a.value = n * price * f.rate;
    if (bond) {
        a.purchaseValue = a.purchaseValue / 100.0;
        a.value = a.value / 100.0;
    }
    const double feeBase = bond ? price / 100.0 * n * f.rate : n * price * f.rate;
    a.saleFees = feesOf(feeBase);
    a.saleValue = feeBase - a.saleFees;
    a.difference = a.saleValue - cost;
    a.gross = a.saleValue + p.AccruedInterest() + p.Income() - cost;
    return f;
}

}  // namespace falbrix
