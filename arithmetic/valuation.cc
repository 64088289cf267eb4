#include "arithmetic/valuation.h"

namespace falbrix {

DateParts TodayParts() {
    return ParseDateText(TodayText());
}

double AccruedInterestOn(const Position& p, double rate, DateParts today) {
    const int kind = p.Kind();
    // Shares and options first: every load asks this of every position.
    if (kind < kBond) return 0.0;
    const DateParts from = ParseDateText(p.InterestDateBytes());

    // Whole months. The days are compared before they are capped at 30, so
    // the 30th does not complete a month that began on the 31st.
    int months = today.month - from.month;
    if (today.day < from.day) --months;
    int years = 0;
    if (kind == kZeroCouponBond) {
        years = ExpandYear(today.year) - ExpandYear(from.year);
    } else if (months < 0) {
        months += 12;
    }
    months = years * 12 + months;
    if (months < 0) months = 0;
    // A coupon bond counts only the months since its last coupon.
    if (kind != kZeroCouponBond) months %= 12;

    const int fromDay = from.day > 30 ? 30 : from.day;
    const int toDay = today.day > 30 ? 30 : today.day;
    int oddDays = 0;
    if (fromDay < toDay) oddDays = toDay - fromDay;
    if (toDay < fromDay) oddDays = toDay - fromDay + 30;
    const int days = months * 30 + oddDays;
    return p.Nominal() * p.InterestRate() / 100.0 * rate * static_cast<double>(days) / 360.0;
}

double SaleProceeds(const Position& t) {
    return ValueAt(t, t.CurrentPrice(), t.CurrentRate()) - t.SaleFees();
}

double SaleProceedsWithInterest(const Position& t) {
    if (!t.IsBondKind()) return SaleProceeds(t);
    // The price is divided first here, unlike in SaleProceeds.
    return t.CurrentPrice() / 100.0 * t.Nominal() * t.CurrentRate() - t.SaleFees() +
           t.AccruedInterest();
}

double SaleGain(const Position& t) {
    return SaleProceeds(t) + t.Income() - PurchaseOutlay(t);
}

double SaleGainPercent(const Position& t) {
    return PercentOf(SaleGain(t), PurchaseOutlay(t));
}

double SaleGainPerYear(const Position& t) {
    const int days = HoldingDays(t);
    return days == 0 ? 0.0 : SaleGainPercent(t) * 360.0 / static_cast<double>(days);
}

}  // namespace falbrix
