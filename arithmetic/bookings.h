// The bookings of purchase, edit, sale, undo, deletion and merge: how each
// change of the holdings moves money between the positions, the liquidity
// and the running sums. The dialogs check every entry before they call one.
//
// Options (kind 1) are valued per piece here as everywhere else; only the
// bond kinds 2 and 3 take the price in percent.
#pragma once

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

// Whether a sale was held less than six whole months.
bool IsSpeculativeSale(const Position& s);

// The realised gain of sale s into the taxable or the tax-free sum.
void BookRealisedGain(const Position& s, PortfolioHeader& header);

// Undoes the sale at the cursor of the sold records: the record becomes a
// position of its own again, its proceeds leave the liquidity and its
// realised gain the gain sum it went to. False, and nothing changed, when
// there is no such record or the position list is at its bound.
bool UndoSale(PortfolioFileContent& content);

// Removes the position at the cursor as if it had never been bought: its
// cost goes back to the liquidity, its income out of it, and its fees,
// income and taxes out of the sums. Nothing happens on an empty list.
void BookPositionDeletion(Portfolio& portfolio);

// b takes the merged values of a and b (same kind, currency, interest rate
// and interest date): summed nominal, fees, income and taxes, the
// nominal-weighted purchase price and value-weighted purchase rate. Both are
// marked as merged; the caller replaces b and removes a.
void MergePositions(Position& a, Position& b, const CurrencyTable& currencies);

}  // namespace falbrix
