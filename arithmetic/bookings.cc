#include "arithmetic/bookings.h"

#include "arithmetic/valuation.h"

namespace falbrix {

namespace {

double AccruedInterestToday(const Position& p, const CurrencyTable& currencies) {
    return AccruedInterestOn(p, currencies.Rate(p.CurrencyIndex()), TodayParts());
}

}  // namespace

void BookPurchase(Position& r, PortfolioHeader& header, const CurrencyTable& currencies) {
    const double price = r.PurchasePrice();
    const std::string date = r.PurchaseDate();
    r.SetCurrentPrice(price);
    r.SetRefPrice(price);
    r.SetHighPrice(price);
    r.SetLowPrice(price);
    r.SetCurrentRate(r.PurchaseRate());
    r.SetRefRate(r.PurchaseRate());
    r.SetHighDate(date);
    r.SetLowDate(date);
    r.SetCurrentDate(date);
    r.SetStopPrice(header.StopLossFactor(r.Kind()) * price);
    const double accrued = AccruedInterestToday(r, currencies);
    r.SetAccruedInterest(accrued);
    r.SetRefAccruedInterest(accrued);

    header.SetLiquidity(header.Liquidity() - PurchaseOutlay(r));
    header.SetSumFees(header.SumFees() + r.PurchaseFees());
}

void RebookEditedPosition(const Position& old, Position& edited, PortfolioHeader& header,
                          const CurrencyTable& currencies) {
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
    if (!(p.Nominal() > 0.0)) return false;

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
        p.SetIncome(p.Income() - s.Income());
        s.SetPurchaseFees((p.PurchaseFees() + p.LimitFees()) * (s.Nominal() / p.Nominal()));
        p.SetPurchaseFees((p.Nominal() - s.Nominal()) / p.Nominal() * p.PurchaseFees());
        p.SetLimitFees((p.Nominal() - s.Nominal()) / p.Nominal() * p.LimitFees());
        p.SetNominal(p.Nominal() - s.Nominal());
        p.SetAccruedInterest(AccruedInterestToday(p, currencies));
        transactions.SetAddMode();
        transactions.Put(s, true);
        positions.Put(p, true);
    }

    PortfolioHeader& header = content.portfolio.header;
    header.SetLiquidity(header.Liquidity() + SaleProceedsWithInterest(s));
    header.SetSumFees(header.SumFees() + s.SaleFees());
    return true;
}

bool IsSpeculativeSale(const Position& s) {
    return HoldingMonths(s).TotalMonths() < 6;
}

void BookRealisedGain(const Position& s, PortfolioHeader& header) {
    const double gain = SaleProceedsWithInterest(s) - PurchaseOutlay(s);
    if (IsSpeculativeSale(s))
        header.SetSumGainTaxable(header.SumGainTaxable() + gain);
    else
        header.SetSumGainTaxFree(header.SumGainTaxFree() + gain);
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
    positions.Put(t, true);
    Position taken;
    transactions.Take(taken);

    const double proceeds = SaleProceedsWithInterest(t);
    const double outlay = PurchaseOutlay(t);
    PortfolioHeader& header = content.portfolio.header;
    header.SetLiquidity(header.Liquidity() - proceeds);
    header.SetSumFees(header.SumFees() - t.SaleFees());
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

void MergePositions(Position& a, Position& b, const CurrencyTable& currencies) {
    a.SetMergeMark(1.0);
    const bool percent = b.IsBondKind();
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
        b.SetPurchasePrice(percent ? price * 100.0 : price);
    }
    if (value != 0.0) b.SetPurchaseRate((wa + wb) / value);

    b.SetPurchaseFees(a.PurchaseFees() + b.PurchaseFees());
    b.SetLimitFees(a.LimitFees() + b.LimitFees());
    b.SetIncome(a.Income() + b.Income());
    b.SetTaxCredit(b.TaxCredit() + a.TaxCredit());
    b.SetWithholdingTax(b.WithholdingTax() + a.WithholdingTax());
    b.SetAccruedInterest(AccruedInterestToday(b, currencies));
    b.SetMergeMark(1.0);
}

}  // namespace falbrix
