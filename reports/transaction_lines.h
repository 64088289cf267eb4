// The lines of the transactions view: one per sold record in three column
// views (purchase, sale, gain), and the heading of each view. Lines are UTF-8
// for a fixed-pitch font; widths count characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/portfolio.h"

namespace falbrix {

enum TransactionView : int {
    kTransactionsPurchase = 0,  // "Einkauf"
    kTransactionsSale = 1,      // "Verkauf"
    kTransactionsGain = 2,      // "Gewinn"
};
inline constexpr int kTransactionViewCount = 3;

// The column heading of a view; a view outside 0..2 is shown as view 0.
std::string_view TransactionHeading(int view);

// Appends the line of the sold record t: the title padded to 16 characters,
// then the columns of the view. The proceeds leave out the interest received
// at a bond's sale; a percentage without a base and a gain per year without
// holding days are 0.
void AppendTransactionLine(std::string& out, const Position& t, int view);

// The lines of every sold record in list order.
std::vector<std::string> TransactionLines(const TransactionList& sales, int view);

}  // namespace falbrix
