// The bookings of purchase, edit, sale, undo, deletion and merge: how each
// change of the holdings moves money between the positions, the liquidity
// and the running sums. The dialogs check every entry before they call one.
//
// Options (kind 1) are valued per piece here as everywhere else; only the
// bond kinds 2 and 3 take the price in percent.
#pragma once

#include <string>
#include <string_view>

#include "data/currency_table.h"
#include "data/portfolio.h"

namespace falbrix {

// A new purchase r, not yet in the list: its price history, stop price and
// accrued interest are set, the outlay is paid from the liquidity and the
// purchase fees go to the fees sum. The accrued interest is not charged.
void BookPurchase(Position& r, PortfolioHeader& header, const CurrencyTable& currencies);

// The purchase of `old` is taken back and that of `edited` booked; a bond's
// accrued interest is recomputed for today.
void RebookEditedPosition(const Position& old, Position& edited, PortfolioHeader& header,
                          const CurrencyTable& currencies);

// Sells s out of p, the position at the cursor of the position list. A
// complete sale (equal nominals) removes p; a partial one gives s its share
// of p's income and fees and puts back p reduced. s goes to the sold
// records, its proceeds (with a bond's interest received) to the liquidity
// and its sale fees to the fees sum. False, and nothing changed, when the
// sold records are at their bound, when the cursor is not on p (compared
// byte for byte) or when p's nominal is not above 0.
bool BookSale(Position& s, Position& p, PortfolioFileContent& content,
              const CurrencyTable& currencies);

// Whether the gain of a sale bought on purchaseDate and sold on saleDate is
// taxable, by the law of the sale's dates: sold before 1999, when held less
// than six whole months; bought before 2009, when sold at most one year after
// the purchase; bought from 2009 on, always.
bool IsSpeculativeSale(std::string_view purchaseDate, std::string_view saleDate);
// The same for a sold record: its purchase date and its CurrentDate.
bool IsSpeculativeSale(const Position& s);

// The realised gain of sale s into the taxable or the tax-free sum.
void BookRealisedGain(const Position& s, PortfolioHeader& header);

// What the sale balance shows of sale s: the outlay C, the proceeds N with
// a bond's interest received, the income I, the gain G = N - C + I, G in
// percent of C (0 when C is 0), per 360-day year (none when the holding
// days D are 0 or fewer) and whether the sale was speculative.
struct SaleBalance {
    double outlay = 0;    // C
    double proceeds = 0;  // N
    double income = 0;    // I
    double gain = 0;      // G
    double gainPercent = 0;
    bool hasGainPerYear = false;
    double gainPerYear = 0;
    bool speculative = false;
};
SaleBalance SaleBalanceOf(const Position& s);

// A new current price p for r on the day `date` (TT.MM.JJ): the old one
// becomes the reference price, the stop price rises to the stop-loss factor
// of r's kind times p (never falls), and a new high or low takes that date.
// The price walk passes today; an import passes the date of its row.
void BookNewPrice(Position& r, double p, const PortfolioHeader& header, const std::string& date);

// Income of a position after its purchase, each booked into the position r
// and the header:
// an interest or dividend payment `amount` at `rate`, with the tax withheld
// and the tax credited on it (both in home currency, unconverted);
void BookDividend(Position& r, PortfolioHeader& header, double amount, double rate,
                  double withholdingTax, double taxCredit);
// the proceeds of selling subscription rights, which the income sum leaves out;
void BookSubscriptionRights(Position& r, PortfolioHeader& header, double amount, double rate);
// a limit-order fee, in home currency.
void BookLimitFee(Position& r, PortfolioHeader& header, double fee);

// A deposit (or, negative, a withdrawal) of capital: capital and liquidity
// move together.
void BookCapital(PortfolioHeader& header, double amount);
// A depot fee charged by the bank: into the fees, out of the liquidity.
void BookDepotFee(PortfolioHeader& header, double fee);

// Undoes the sale at the cursor of the sold records: the record becomes a
// position of its own again, its proceeds leave the liquidity and its
// realised gain the gain sum it went to. False, and nothing changed, when
// there is no such record or the position list is at its bound.
bool UndoSale(PortfolioFileContent& content);

// Removes the position at the cursor as if it had never been bought: its
// cost goes back to the liquidity, its income out of it, and its fees,
// income and taxes out of the sums. Nothing happens on an empty list.
void BookPositionDeletion(Portfolio& portfolio);

// Whether a and b have a purchase value to weigh their rates by: without
// one, MergePositions has no weighted rate.
bool CanWeighMerge(const Position& a, const Position& b);

// b takes the merged values of a and b (same kind, currency, interest rate
// and interest date): summed nominal, fees, income and taxes, the
// nominal-weighted purchase price and value-weighted purchase rate. Both are
// marked as merged; the caller replaces b and removes a.
void MergePositions(Position& a, Position& b, const CurrencyTable& currencies);

}  // namespace falbrix
