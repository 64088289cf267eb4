// The transaction report ("Transaktionsausdruck"): the owner and the column
// headings as page header, two lines and a blank one for every recorded
// sale with its purchase, sale, proceeds and gain.
#pragma once

#include "data/portfolio.h"
#include "reports/report_lines.h"

namespace falbrix {

// The report's heading, followed by today's date; also the name of its print
// job and the title of its PDF.
inline constexpr const char* kTransactionReportHeading = "Transaktionsausdruck vom ";

// Appends the 12 header lines and 3 body lines a sold record, in list order;
// every header line comes before the first body line, so both may go to one
// sink. Leaves the list's cursor on the last record. Changes no stored value.
void TransactionReport(const PortfolioHeader& owner, TransactionList& sales, LineSink& header,
                       LineSink& body);

}  // namespace falbrix
