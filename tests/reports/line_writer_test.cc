#include <gtest/gtest.h>

#include <sstream>

#include "reports/portfolio_report.h"
#include "reports/transaction_report.h"
#include "small_portfolio.h"

namespace falbrix {
namespace {

using testing::Today;

// The lines of both sinks one after the other, each with its newline.
std::string Joined(const ReportLines& header, const ReportLines& body) {
    std::string text;
    for (const ReportLines* lines : {&header, &body})
        for (const std::string& line : lines->Lines()) text += line + "\n";
    return text;
}

TEST(LineWriter, WritesTheLinesTheReportsKeep) {
    const CurrencyTable currencies = CurrencyTable::Defaults();
    // Made first: it sets a clock of its own while it books.
    const PortfolioFileContent small = testing::SmallPortfolio(currencies);
    Today today(20, 9, 1993);
    for (const bool depot : {true, false}) {
        // Blocks of one byte, of less than a line and of more than the report.
        for (const std::size_t block : {std::size_t{1}, std::size_t{100}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(depot ? "depot" : "transaktionen") + ", blocks of " +
                         std::to_string(block));
            PortfolioFileContent kept = small;
            PortfolioFileContent written = small;
            ReportLines header, body;
            std::ostringstream out;
            {
                LineWriter text(out, block);
                if (depot) {
                    PortfolioReport(kept.portfolio, currencies, header, body);
                    PortfolioReport(written.portfolio, currencies, text, text);
                } else {
                    TransactionReport(kept.portfolio.header, kept.transactions, header, body);
                    TransactionReport(written.portfolio.header, written.transactions, text, text);
                }
                EXPECT_TRUE(text.Flush());
                EXPECT_GT(body.Count(), 3);
            }
            EXPECT_EQ(out.str(), Joined(header, body));
            // Both ways store the same totals.
            EXPECT_EQ(written, kept);
        }
    }
}

TEST(LineWriter, TellsOfAStreamThatFailed) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    LineWriter text(out, 4);
    text.Append("Depotausdruck");
    EXPECT_FALSE(text.Flush());
    EXPECT_EQ(out.str(), "");
}

// The last lines are written when the writer ends without a flush.
TEST(LineWriter, EndingWritesWhatIsLeft) {
    std::ostringstream out;
    {
        LineWriter text(out);
        text.Append("erste");
        text.Append("");
        text.Append("dritte");
    }
    EXPECT_EQ(out.str(), "erste\n\ndritte\n");
}

}  // namespace
}  // namespace falbrix
