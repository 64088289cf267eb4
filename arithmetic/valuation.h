// The values derived from one position record: what it cost, its accrued
// interest, and the values of a sold record. What a held position is worth
// today, its gain and its changes since the reference date are in
// position_figures.h. Nothing here changes a record or a sum.
//
// Prices of kinds 0 and 1 (share, option) are per piece; those of the bond
// kinds 2 and 3 are percent of the nominal, and N x P is divided by 100
// before it is multiplied by a rate. Every formula keeps its order of
// operations: the last cent of a figure depends on it.
#pragma once

#include "data/currency_table.h"
#include "data/dates.h"
#include "data/portfolio_header.h"
#include "data/position.h"

namespace falbrix {

// Today's date from the program clock, as two-digit parts.
DateParts TodayParts();

// Interest accrued on a bond up to `today` at the exchange rate `rate`, in
// home currency, counted 30/360: a bond (kind 2) since the last anniversary
// of its interest date, a zero-coupon bond (kind 3) since the start of its
// term over any number of years. 0 for shares and options. Years are
// compared through the century window, so a term begun in 1998 still counts
// in 2026.
// Pure, so that the compiler may drop a call whose result goes unused.
[[gnu::pure]] double AccruedInterestOn(const Position& p, double rate, DateParts today);

// N x price, divided by 100 when the price is in percent.
inline double PriceTerm(double nominal, double price, bool percent) {
    const double nominalTimesPrice = nominal * price;
    return percent ? nominalTimesPrice / 100.0 : nominalTimesPrice;
}

// The price term of a position, times rate.
inline double ValueAt(const Position& p, double price, double rate) {
    return PriceTerm(p.Nominal(), price, p.IsBondKind()) * rate;
}

// The purchase at its own rate ("Einkaufswert").
inline double PurchaseValue(const Position& p) {
    return ValueAt(p, p.PurchasePrice(), p.PurchaseRate());
}
// What the purchase charged to the liquidity: the value and the purchase fees.
inline double PurchaseOutlay(const Position& p) {
    return PurchaseValue(p) + p.PurchaseFees();
}
// What the main list calls "Kaufwert": the value and all fees, the two fees summed first.
inline double PurchaseCost(const Position& p) {
    return PurchaseValue(p) + (p.PurchaseFees() + p.LimitFees());
}

// A quotient in percent that is 0 instead of a division by zero.
inline double PercentOf(double gain, double base) {
    return base == 0.0 ? 0.0 : gain / base * 100.0;
}

// Sold records: CurrentPrice, CurrentRate, SaleFees, CurrentDate and
// AccruedInterest hold the sale.
double SaleProceeds(const Position& t);
// What a sale credits to the liquidity: for bonds with the interest received.
double SaleProceedsWithInterest(const Position& t);
double SaleGain(const Position& t);
double SaleGainPercent(const Position& t);
// The gain percentage per 360-day year; 0 for a sale on the purchase day.
double SaleGainPerYear(const Position& t);

// Markers of the main list.
inline bool BelowStopPrice(const Position& p) {
    return p.CurrentPrice() < p.StopPrice();
}
inline bool AboveTargetPrice(const Position& p) {
    return p.CurrentPrice() > p.TargetPrice();
}

// What a held position is valued against: the portfolio's currency table,
// its factors per kind and a fixed day. FiguresOf (position_figures.h)
// computes the figures from it.
class Valuation {
  public:
    Valuation(const CurrencyTable& currencies, const PortfolioHeader& header,
              DateParts today = TodayParts())
        : currencies_(currencies), header_(header), today_(today) {}
    // It keeps references: a temporary table or header would dangle.
    Valuation(CurrencyTable&&, const PortfolioHeader&, DateParts = {}) = delete;
    Valuation(const CurrencyTable&, PortfolioHeader&&, DateParts = {}) = delete;

    // Today's rate of the position's currency, from the table.
    double Rate(const Position& p) const { return currencies_.Rate(p.CurrencyIndex()); }
    double SaleFeeFactor(const Position& p) const { return header_.SaleFeeFactor(p.Kind()); }
    double StopLossFactor(const Position& p) const { return header_.StopLossFactor(p.Kind()); }

    double AccruedInterestToday(const Position& p) const {
        return AccruedInterestOn(p, Rate(p), today_);
    }

    const CurrencyTable& Currencies() const { return currencies_; }
    const PortfolioHeader& Header() const { return header_; }
    DateParts Today() const { return today_; }

  private:
    const CurrencyTable& currencies_;
    const PortfolioHeader& header_;
    DateParts today_;
};

}  // namespace falbrix
