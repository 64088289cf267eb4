/*
 * Books each event in the life of a holding by moving amounts between the positions, the sold
 * records, the liquidity and the header's running sums. UndoSale, RebookEditedPosition and
 * BookPositionDeletion take earlier bookings back by recomputing their amounts from the record, so
 * the formulas on both sides must stay in step. BookSale leaves the gain sums alone;
 * BookRealisedGain fills them in a separate call, and UndoSale reverses both, so it expects both
 * to have been made. Functions that move records work at the list cursor and check it before they
 * change anything.
 */
#include "arithmetic/bookings.h"

#include "arithmetic/valuation.h"

namespace falbrix {

namespace {

// Uses the table's present rate for the position's currency, not its purchase rate, and today's
// date, so the same position gives another result on another day.
double AccruedInterestToday(const Position& p, const CurrencyTable& currencies) {
    return AccruedInterestOn(p, currencies.Rate(p.CurrencyIndex()), TodayParts());
}

}  // namespace

void BookPurchase(Position& r, PortfolioHeader& header, const CurrencyTable& currencies) {
    const double price = r.PurchasePrice();
    const std::string date = r.PurchaseDate();
    // The price history starts at the purchase price, which gives BookNewPrice a real high and low
    // to compare with; a low left at 0 would never be undercut.
    r.SetCurrentPrice(price);
    r.SetRefPrice(price);
    r.SetHighPrice(price);
    r.SetLowPrice(price);
    r.SetCurrentRate(r.PurchaseRate());
    r.SetRefRate(r.PurchaseRate());
    r.SetHighDate(date);
    r.SetLowDate(date);
    r.SetCurrentDate(date);
    // With a factor of 0.9 and a price of 50 the stop starts at 45.
    r.SetStopPrice(header.StopLossFactor(r.Kind()) * price);
    const double accrued = AccruedInterestToday(r, currencies);
    r.SetAccruedInterest(accrued);
    r.SetRefAccruedInterest(accrued);

    header.SetLiquidity(header.Liquidity() - PurchaseOutlay(r));
    header.SetSumFees(header.SumFees() + r.PurchaseFees());
}

void RebookEditedPosition(const Position& old, Position& edited, PortfolioHeader& header,
                          const CurrencyTable& currencies) {
    // `old` must be a copy from before the edit, since the amounts taken back are computed from
    // it. With an old outlay of 1000 and a new one of 1200 the liquidity ends 200 lower.
    header.SetLiquidity(header.Liquidity() + PurchaseOutlay(old));
    header.SetSumFees(header.SumFees() - old.PurchaseFees());
    if (edited.IsBondKind()) edited.SetAccruedInterest(AccruedInterestToday(edited, currencies));
    header.SetSumFees(header.SumFees() + edited.PurchaseFees());
    header.SetLiquidity(header.Liquidity() - PurchaseOutlay(edited));
}

bool BookSale(Position& s, Position& p, PortfolioFileContent& content,
              const CurrencyTable& currencies) {
    PositionList& positions = content.portfolio.positions;
    TransactionList& transactions = content.transactions;
    if (transactions.Count() >= kMaxListItems) return false;
    // The cursor must be on p itself: otherwise another record would be
    // removed or overwritten, or the money booked while no record moves.
    const int at = positions.Current();
    if (at < 0 || at >= positions.Count() || positions.At(at) != p) return false;
    // Also protects the divisions by this nominal in the partial sale below.
    if (!(p.Nominal() > 0.0)) return false;

    // On a complete sale nothing is split: s is filed with the income and fees the caller gave it.
    if (s.Nominal() == p.Nominal()) {
        transactions.SetAddMode();
        transactions.Put(s, true);
        Position taken;
        positions.Take(taken);
    } else {
        // Income, purchase fees and limit fees are split by the share of the
        // nominal sold; the sold part's share of the limit fees goes into its
        // purchase fees, while its LimitFees keep the position's full amount.
        s.SetIncome(s.Nominal() / p.Nominal() * p.Income());
        // Subtracted rather than scaled, so that the two incomes add up to the old one. Example
        // for the whole split: 40 of 100 sold, income 50, purchase fees 20, limit fees 5. s gets
        // income 20 and purchase fees 25 * 0.4 = 10; p keeps income 30, purchase fees 12 and limit
        // fees 3, and 10 + 12 + 3 is again 25.
        p.SetIncome(p.Income() - s.Income());
        // Must run before the next two lines, which reduce the fees of p that are read here.
        s.SetPurchaseFees((p.PurchaseFees() + p.LimitFees()) * (s.Nominal() / p.Nominal()));
        p.SetPurchaseFees((p.Nominal() - s.Nominal()) / p.Nominal() * p.PurchaseFees());
        p.SetLimitFees((p.Nominal() - s.Nominal()) / p.Nominal() * p.LimitFees());
        // Reduced only now, because every share above divides by the old nominal; the accrued
        // interest follows so that it is computed from the reduced position.
        p.SetNominal(p.Nominal() - s.Nominal());
        p.SetAccruedInterest(AccruedInterestToday(p, currencies));
        transactions.SetAddMode();
        transactions.Put(s, true);
        // No add mode here: the reduced p replaces the record at the cursor, which was checked
        // above to be p.
        positions.Put(p, true);
    }

    PortfolioHeader& header = content.portfolio.header;
    header.SetLiquidity(header.Liquidity() + SaleProceedsWithInterest(s));
    header.SetSumFees(header.SumFees() + s.SaleFees());
    return true;
}

bool IsSpeculativeSale(std::string_view purchaseDate, std::string_view saleDate) {
    const DateParts bought = ParseDateText(purchaseDate);
    const DateParts sold = ParseDateText(saleDate);
    const int saleYear = ExpandYear(sold.year);
    // Until 1998 the period was six months, counted in whole months; files
    // of that time keep the sums they were booked with.
    if (saleYear < 1999) return HoldingMonths(purchaseDate, saleDate).TotalMonths() < 6;
    // Bought from 2009 on, every gain is taxed whatever the holding.
    const int purchaseYear = ExpandYear(bought.year);
    if (purchaseYear >= 2009) return true;
    // One year, the last day included; a year begun on 29.02 ends on 28.02.
    int endDay = bought.day;
    if (bought.month == 2 && endDay == 29) endDay = 28;
    // As year, month and day in one number the dates compare in calendar order. Bought on
    // 15.03.2005, the end is 20060315: a sale on 15.03.2006 is still taxable, one on 16.03.2006 is
    // not.
    const int end = (purchaseYear + 1) * 10000 + bought.month * 100 + endDay;
    return saleYear * 10000 + sold.month * 100 + sold.day <= end;
}

bool IsSpeculativeSale(const Position& s) {
    return IsSpeculativeSale(s.PurchaseDateBytes(), s.CurrentDateBytes());
}

void BookRealisedGain(const Position& s, PortfolioHeader& header) {
    // Income received during the holding is left out, unlike in SaleBalanceOf, whose gain includes
    // it. UndoSale subtracts this same difference, so the two must change together.
    const double gain = SaleProceedsWithInterest(s) - PurchaseOutlay(s);
    if (IsSpeculativeSale(s))
        header.SetSumGainTaxable(header.SumGainTaxable() + gain);
    else
        header.SetSumGainTaxFree(header.SumGainTaxFree() + gain);
}

SaleBalance SaleBalanceOf(const Position& s) {
    SaleBalance b;
    b.outlay = PurchaseOutlay(s);
    b.proceeds = SaleProceedsWithInterest(s);
    b.income = s.Income();
    // Example: outlay 1000, proceeds 1100 and income 20 give a gain of 120, or 12 percent; held
    // for 180 days, that is 12 / 0.5 = 24 percent per year.
    b.gain = b.proceeds - b.outlay + b.income;
    b.gainPercent = b.outlay == 0.0 ? 0.0 : b.gain / b.outlay * 100.0;
    const int days = HoldingDays(s);
    // Depends on the days alone: with an outlay of 0 the flag can be true while gainPerYear stays
    // 0.
    b.hasGainPerYear = days > 0;
    if (b.hasGainPerYear && b.outlay != 0.0)
        b.gainPerYear = (b.gain * 100.0 / b.outlay) / (static_cast<double>(days) / 360.0);
    b.speculative = IsSpeculativeSale(s);
    return b;
}

void BookNewPrice(Position& r, double typed, const PortfolioHeader& header,
                  const std::string& date) {
    // Must come before the new price is set, or the old one is lost. A second call on the same day
    // makes that day's first price the reference.
    r.SetRefPrice(r.CurrentPrice());
    r.SetCurrentPrice(typed);
    // Compared as stored, so that a price equal to the high or low leaves it.
    const double p = r.CurrentPrice();
    // Example with a factor of 0.9: a rise from 50 to 60 lifts the stop from 45 to 54; a fall to
    // 55 would give 49.5 and leaves it at 54.
    const double stop = header.StopLossFactor(r.Kind()) * p;
    if (stop > r.StopPrice()) r.SetStopPrice(stop);
    if (p > r.HighPrice()) {
        r.SetHighPrice(p);
        r.SetHighDate(date);
    }
    if (p < r.LowPrice()) {
        r.SetLowPrice(p);
        r.SetLowDate(date);
    }
}

void BookDividend(Position& r, PortfolioHeader& header, double amount, double rate,
                  double withholdingTax, double taxCredit) {
    const double income = amount * rate;
    r.SetIncome(r.Income() + income);
    r.SetWithholdingTax(r.WithholdingTax() + withholdingTax);
    r.SetTaxCredit(r.TaxCredit() + taxCredit);
    // Only the income moves the liquidity. The withheld tax is not deducted here, so `amount` has
    // to be what was really paid out.
    header.SetLiquidity(header.Liquidity() + income);
    header.SetSumIncome(header.SumIncome() + income);
    header.SetSumWithholdingTax(header.SumWithholdingTax() + withholdingTax);
    header.SetSumTaxCredit(header.SumTaxCredit() + taxCredit);
}

void BookSubscriptionRights(Position& r, PortfolioHeader& header, double amount, double rate) {
    const double income = amount * rate;
    r.SetIncome(r.Income() + income);
    header.SetLiquidity(header.Liquidity() + income);
}

void BookLimitFee(Position& r, PortfolioHeader& header, double fee) {
    r.SetLimitFees(r.LimitFees() + fee);
    header.SetSumFees(header.SumFees() + fee);
    header.SetLiquidity(header.Liquidity() - fee);
}

void BookCapital(PortfolioHeader& header, double amount) {
    header.SetCapital(header.Capital() + amount);
    header.SetLiquidity(header.Liquidity() + amount);
}

void BookDepotFee(PortfolioHeader& header, double fee) {
    header.SetSumFees(header.SumFees() + fee);
    header.SetLiquidity(header.Liquidity() - fee);
}

bool UndoSale(PortfolioFileContent& content) {
    PositionList& positions = content.portfolio.positions;
    TransactionList& transactions = content.transactions;
    const int at = transactions.Current();
    if (at < 0 || at >= transactions.Count()) return false;
    if (positions.Count() >= kMaxListItems) return false;

    // Back as a position of its own, with the sale's values still in it; it
    // is not joined to what remained of the position it came from.
    const Position t = transactions.At(at);
    positions.SetAddMode();
    // Put copies from t, itself a copy of the sold record, so the amounts below can still be read
    // after Take has removed that record.
    positions.Put(t, true);
    Position taken;
    transactions.Take(taken);

    const double proceeds = SaleProceedsWithInterest(t);
    const double outlay = PurchaseOutlay(t);
    PortfolioHeader& header = content.portfolio.header;
    // Only the proceeds go back: the outlay was paid at the purchase, and the position is held
    // again.
    header.SetLiquidity(header.Liquidity() - proceeds);
    header.SetSumFees(header.SumFees() - t.SaleFees());
    // The dates in the record decide again, so the gain leaves the same sum that BookRealisedGain
    // put it in.
    if (IsSpeculativeSale(t))
        header.SetSumGainTaxable(header.SumGainTaxable() - proceeds + outlay);
    else
        header.SetSumGainTaxFree(header.SumGainTaxFree() - proceeds + outlay);
    return true;
}

void BookPositionDeletion(Portfolio& portfolio) {
    PositionList& positions = portfolio.positions;
    const int at = positions.Current();
    if (at < 0 || at >= positions.Count()) return;
    // A reference into the list, so every amount must be read before Take removes the record at
    // the end.
    const Position& p = positions.At(at);

    PortfolioHeader& header = portfolio.header;
    header.SetLiquidity(header.Liquidity() + PurchaseCost(p));
    header.SetLiquidity(header.Liquidity() - p.Income());
    header.SetSumFees(header.SumFees() - p.PurchaseFees() - p.LimitFees());
    // The whole income, subscription-right proceeds included, although
    // those never reached the income sum.
    header.SetSumIncome(header.SumIncome() - p.Income());
    if (p.Kind() == kShare) header.SetSumTaxCredit(header.SumTaxCredit() - p.TaxCredit());
    header.SetSumWithholdingTax(header.SumWithholdingTax() - p.WithholdingTax());

    Position taken;
    positions.Take(taken);
}

bool CanWeighMerge(const Position& a, const Position& b) {
    // The kind of b decides for both, which is why a and b must be of the same kind. The sum is
    // the one MergePositions divides by for the rate.
    const bool percent = b.IsBondKind();
    return PriceTerm(a.Nominal(), a.PurchasePrice(), percent) +
               PriceTerm(b.Nominal(), b.PurchasePrice(), percent) !=
           0.0;
}

void MergePositions(Position& a, Position& b, const CurrencyTable& currencies) {
    a.SetMergeMark(1.0);
    const bool percent = b.IsBondKind();
    // Taken before b is overwritten below. Example: 100 pieces at 10 with rate 2 and 300 at 20
    // with rate 1 give values of 1000 and 6000, so a price of 7000 / 400 = 17.5 and a rate of 8000
    // / 7000, about 1.143.
    const double va = PriceTerm(a.Nominal(), a.PurchasePrice(), percent);
    const double vb = PriceTerm(b.Nominal(), b.PurchasePrice(), percent);
    const double wa = va * a.PurchaseRate();
    const double wb = vb * b.PurchaseRate();

    b.SetNominal(a.Nominal() + b.Nominal());
    const double value = va + vb;
    // Two positions bought at a price of 0 have no weighted price or rate;
    // b then keeps its own instead of a division by zero.
    if (b.Nominal() != 0.0) {
        const double price = value / b.Nominal();
        // A bond's value per nominal is a fraction, so 0.98 goes back as a price of 98 percent.
        b.SetPurchasePrice(percent ? price * 100.0 : price);
    }
    // Weighted by value, so that the merged value times this rate equals the two converted values
    // together.
    if (value != 0.0) b.SetPurchaseRate((wa + wb) / value);

    b.SetPurchaseFees(a.PurchaseFees() + b.PurchaseFees());
    b.SetLimitFees(a.LimitFees() + b.LimitFees());
    b.SetIncome(a.Income() + b.Income());
    b.SetTaxCredit(b.TaxCredit() + a.TaxCredit());
    b.SetWithholdingTax(b.WithholdingTax() + a.WithholdingTax());
    // Computed after the nominal is summed, so that it covers the merged holding. The dates,
    // current price, high, low and stop of b are not touched by the merge.
    b.SetAccruedInterest(AccruedInterestToday(b, currencies));
    b.SetMergeMark(1.0);
}

}  // namespace falbrix
