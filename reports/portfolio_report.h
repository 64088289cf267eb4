// The portfolio report ("Depotausdruck"): the owner and the column headings
// as page header, two lines and a blank one for every position, and a
// closing block with the balance, its changes since the last save and the
// running sums of the year.
#pragma once

#include "data/currency_table.h"
#include "data/portfolio.h"
#include "reports/report_lines.h"

namespace falbrix {

// The report's heading, followed by today's date; also the name of its print
// job and the title of its PDF.
inline constexpr const char* kPortfolioReportHeading = "Depotausdruck vom ";

// Appends the 12 header lines and the body: 3 lines a position, then 11
// closing lines. Every header line comes before the first body line, so
// both may go to one sink. Values are today's (the program clock) at the
// table's rates. Stores the summed MarketValue and the Gain in the header,
// as the balance does; leaves the list's cursor on the last position. An
// empty portfolio gives the header only.
void PortfolioReport(Portfolio& portfolio, const CurrencyTable& currencies, LineSink& header,
                     LineSink& body);

}  // namespace falbrix
