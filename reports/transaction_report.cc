/*
 * Writes the transaction report line by line into two sinks, first the complete page header, then
 * an entry for each sold record. The amounts are worked out from the record while its entry is
 * built, and one buffer is refilled for every line. A walk over the list ends with its cursor
 * being set.
 */
#include "reports/transaction_report.h"

#include "arithmetic/valuation.h"

namespace falbrix {

void TransactionReport(const PortfolioHeader& owner, TransactionList& sales, LineSink& header,
                       LineSink& body) {
    // The title and the five owner lines make six; the two blanks, two headings and two blanks
    // below bring the header to the twelve of kReportHeaderLines.
    AppendReportTitle(header, 57, kTransactionReportHeading);
    AppendOwnerLines(header, owner);
    header.Append("");
    header.Append("");
    header.Append(
        " Titel           WP-Kenn.            Zins %    W.Kaufk.    L-Geb.   VK.WKurs  Einkaufwert"
        "               Gewinn             VKDatum             ");
    header.Append(
        "                 Bank                Nominal   Kaufkurs    Spesen    VK.Kurs    Verk.Wert"
        "   Zins/Div.      %             Kaufdatum           ");
    header.Append("");
    header.Append("");

    // One buffer for every line: the sink copies what it keeps.
    std::string line;
    line.reserve(192);
    for (const Position& t : sales.Items()) {
        // The cost with the limit fees; the proceeds without the interest
        // received at a bond's sale.
        const double cost = PurchaseCost(t);
        const double proceeds = SaleProceeds(t);
        // With a cost of 1000, proceeds of 1100 and income of 50 the gain is 150, shown on the
        // second line as 15 %.
        const double gain = proceeds - cost + t.Income();

        line.clear();
        AppendFirstColumns(line, t);
        line += "  ";
        AppendRate(line, t.PurchaseRate(), 7);
        line += ' ';
        AppendNum(line, t.LimitFees(), 2);
        line += ' ';
        AppendRate(line, t.CurrentRate(), 6);
        line += ' ';
        AppendNum(line, cost, 2);
        line.append(14, ' ');
        AppendNum(line, gain, 2);
        line.append(11, ' ');
        AppendPadded(line, t.CurrentDateBytes(), 8);
        line.append(12, ' ');
        body.Append(line);

        line.clear();
        AppendSecondColumns(line, t);
        line += "  ";
        AppendNum(line, t.PurchasePrice(), 2);
        line += ' ';
        AppendNum(line, t.PurchaseFees(), 2);
        line += ' ';
        AppendNum(line, t.CurrentPrice(), 2);
        line += ' ';
        AppendNum(line, proceeds, 2);
        line += ' ';
        AppendNum(line, t.Income(), 2);
        line += "   ";
        // A record without cost has no base for a percentage; it shows 0 instead of dividing by
        // zero.
        AppendNum(line, cost == 0.0 ? 0.0 : gain * 100.0 / cost, 2);
        line.append(11, ' ');
        AppendPadded(line, t.PurchaseDateBytes(), 8);
        line.append(9, ' ');
        body.Append(line);

        // The blank line completes the entry's three lines. The print-out pages in threes and
        // draws its rule at this row, so leaving it out would shift every later entry.
        body.Append("");
    }
    sales.FinishWalk();
}

}  // namespace falbrix
