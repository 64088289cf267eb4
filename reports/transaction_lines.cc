/*
 * Turns sold records into text lines for a fixed-pitch list. TransactionLines makes one line a
 * record through AppendTransactionLine, which puts the title first and then the columns of the
 * chosen view. The purchase and sale views share one column layout and differ in the values passed
 * to it; the gain view has its own. The headings are fixed strings, so a changed column width
 * needs a matching change there.
 */
#include "reports/transaction_lines.h"

#include "arithmetic/valuation.h"
#include "data/numbers.h"
#include "reports/report_lines.h"

namespace falbrix {

namespace {

constexpr std::string_view kHeadings[kTransactionViewCount] = {
    "Name            Kaufdatum  Stk-Zahl  Kaufkurs  Währ. Kurs   Spesen   Kaufwert",
    "Name            VK-Datum   Stk-Zahl  Verk.Kurs  Verk.WKurs  VKSpesen  VK-Wert",
    "Name             Kaufwert    VK-Wert    Zins/Div.  Gewinn    Gew.%    Gew/Jahr",
};

// Indexed by Position::Kind(): 0 gives A, 1 O, 2 R and 3 N.
constexpr char kKindLetters[] = {'A', 'O', 'R', 'N'};

// The columns of the purchase or of the sale: date, pieces, price, rate,
// fees and what was paid or received.
void AppendTradeColumns(std::string& out, const Position& t, const std::string& date, double price,
                        double rate, double fees, double value) {
    out += date;
    out += ' ';
    out += NominalText(t.Nominal(), t.IsBondKind());
    out += ' ';
    // The width is a minimum: 1234.5 becomes three blanks and "1234.50", while a number of more
    // than 10 characters pushes the later columns to the right.
    AppendFixedText(out, price, 10, 2);
    out += "  ";
    AppendFixedText(out, rate, 8, 4);
    out += ' ';
    AppendFixedText(out, fees, 10, 2);
    out += ' ';
    AppendFixedText(out, value, 10, 2);
}

}  // namespace

std::string_view TransactionHeading(int view) {
    // A view of 7, say, gives heading 0, which agrees with the default branch in
    // AppendTransactionLine.
    return kHeadings[view >= 0 && view < kTransactionViewCount ? view : kTransactionsPurchase];
}

void AppendTransactionLine(std::string& out, const Position& t, int view) {
    AppendPadded(out, t.RawTextAt(Position::kTitleOffset, 17), 16);
    out += ' ';
    switch (view) {
        case kTransactionsSale:
            // In a sold record the current date, price and rate are those of the sale.
            AppendTradeColumns(out, t, t.CurrentDate(), t.CurrentPrice(), t.CurrentRate(),
                               t.SaleFees(), SaleProceeds(t));
            break;
        case kTransactionsGain: {
            AppendFixedText(out, PurchaseOutlay(t), 9, 2);
            out += ' ';
            AppendFixedText(out, SaleProceeds(t), 10, 2);
            out += ' ';
            AppendFixedText(out, t.Income(), 9, 2);
            out += "  ";
            AppendFixedText(out, SaleGain(t), 9, 2);
            out += ' ';
            AppendFixedText(out, SaleGainPercent(t), 8, 2);
            out += ' ';
            AppendFixedText(out, SaleGainPerYear(t), 8, 2);
            out += "  ";
            const int kind = t.Kind();
            // The range check keeps an unexpected kind from reading past the table; such a line
            // ends in blanks without a letter.
            if (kind >= 0 && kind < 4) out += kKindLetters[kind];
            break;
        }
        default:
            AppendTradeColumns(out, t, t.PurchaseDate(), t.PurchasePrice(), t.PurchaseRate(),
                               t.PurchaseFees(), PurchaseOutlay(t));
            break;
    }
}

std::vector<std::string> TransactionLines(const TransactionList& sales, int view) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(sales.Count()));
    // List order matters: callers use a line's index to find its record.
    for (const Position& t : sales.Items()) {
        std::string line;
        AppendTransactionLine(line, t, view);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace falbrix
