/*
 * Checks the text that TransactionReport writes for sold positions, comparing header lines and
 * body columns with literal strings. Each sale is built by Held with its purchase values, passed
 * through Sold for the sale values and, through Add, put into a TransactionList that the report
 * reads. The report fills two separate ReportLines, one for the page header and one for the body.
 * A Today object stands at the start of each test, before the report runs. The last test also
 * compares the whole portfolio content before and after, so the report may read the list but not
 * alter its records.
 */
#include "reports/transaction_report.h"

#include <gtest/gtest.h>

#include "arithmetic/test_positions.h"
#include "column_checks.h"

namespace falbrix {
namespace {

using testing::Add;
using testing::Columns;
using testing::ExpectColumns;
using testing::Held;
using testing::Today;

// A sold record as the sale leaves it.
Position Sold(Position p, double price, double rate, double fees, const char* date) {
    // Works on a copy, so the position handed in keeps its own values; the purchase price, rate,
    // fees and date stay in the record beside these four.
    p.SetCurrentPrice(price);
    p.SetCurrentRate(rate);
    p.SetSaleFees(fees);
    p.SetCurrentDate(date);
    return p;
}

TEST(TransactionReport, PageHeader) {
    // The date given here is the one expected in the first header line, 20.09.93.
    Today today(20, 9, 1993);
    PortfolioHeader owner = PortfolioHeader::Defaults();
    owner.SetFirstName("Erika");
    owner.SetLastName("Mustermann");
    TransactionList sales;
    ReportLines header, body;
    TransactionReport(owner, sales, header, body);
    ASSERT_EQ(header.Count(), 12);
    EXPECT_EQ(header.Lines()[0],
              std::string(57, ' ') + "Transaktionsausdruck vom 20.09.93     Seite:");
    EXPECT_EQ(header.Lines()[1], "     Erika  Mustermann");
    EXPECT_EQ(header.Lines()[8],
              " Titel           WP-Kenn.            Zins %    W.Kaufk.    L-Geb.   VK.WKurs  "
              "Einkaufwert               Gewinn             VKDatum             ");
    EXPECT_EQ(header.Lines()[9],
              "                 Bank                Nominal   Kaufkurs    Spesen    VK.Kurs    "
              "Verk.Wert   Zins/Div.      %             Kaufdatum           ");
    for (int row : {6, 7, 10, 11}) EXPECT_EQ(header.Lines()[row], "") << row;
    // With no sales the header is still complete, while the body stays empty.
    EXPECT_EQ(body.Count(), 0);
}

TEST(TransactionReport, ColumnsOfEverySale) {
    Today today(20, 9, 1993);
    struct Case {
        const char* what;
        Position t;
        // Each check names the body line (1 or 2), the first and last column counted from 1 with
        // both included, and the text with its padding: columns 45 to 54 need exactly ten
        // characters.
        std::vector<testing::ColumnCheck> columns;
    };
    Position basf = Held({.title = "BASF", .nominal = 40, .price = 100, .fees = 10});
    basf.SetLimitFees(5);
    // Income raises the gain only: the proceeds stay 40 x 120 x 1 - 10 = 4790.
    basf.SetIncome(20);
    // Bought and sold at the same rate, so the two rate columns differ only in their decimals.
    Position boeing =
        Held({.title = "Boeing", .nominal = 10, .price = 40, .rate = 1.6135, .currency = 1});
    Position bond = Held({.title = "8% Bund",
                          .kind = kBond,
                          .nominal = 10000,
                          .price = 99.8,
                          .date = "10.02.93",
                          .interestRate = 8,
                          .interestDate = "01.02.89"});
    // Gain: 10125 - 10000 x 99.8 / 100 = 145; counting the 500 would give 645.
    bond.SetAccruedInterest(500);  // received at the sale, not part of the proceeds
    const Case cases[] = {
        {"home currency, limit fees in the cost",
         Sold(basf, 120, 1.0, 10, "15.09.93"),
         {{1, 1, 44, " BASF" + std::string(39, ' ')},
          {1, 45, 54, "      1.00"},
          {1, 56, 65, "      5.00"},
          {1, 67, 76, "      1.00"},
          // 40 x 100 x 1 + (10 + 5)
          {1, 78, 87, "   4015.00"},
          // 4790 - 4015 + 20
          {1, 102, 111, "    795.00"},
          {1, 123, 130, "15.09.93"},
          {2, 33, 42, "        40"},
          {2, 45, 54, "    100.00"},
          {2, 56, 65, "     10.00"},
          {2, 67, 76, "    120.00"},
          {2, 78, 87, "   4790.00"},
          {2, 89, 98, "     20.00"},
          // 795 x 100 / 4015
          {2, 102, 111, "     19.80"},
          {2, 123, 130, "05.03.93"}}},
        {"foreign currency: seven and six decimals",
         Sold(boeing, 46.10, 1.6135, 0, "16.09.93"),
         {{1, 45, 54, " 1.6135000"}, {1, 67, 76, "  1.613500"}}},
        {"bond sold at 101.5 per cent",
         Sold(bond, 101.5, 1.0, 25, "16.09.93"),
         {{1, 33, 42, "      8.00"},
          // 10000 x 101.5 / 100 x 1 - 25
          {2, 78, 87, "  10125.00"},
          {1, 102, 111, "    145.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransactionList sales;
        Add(sales, c.t);
        ReportLines header, body;
        TransactionReport(PortfolioHeader::Defaults(), sales, header, body);
        // Two printed lines and a blank one for each sale; the assertion stops the test before the
        // lines are indexed.
        ASSERT_EQ(body.Count(), 3);
        const std::string& line1 = body.Lines()[0];
        const std::string& line2 = body.Lines()[1];
        EXPECT_EQ(line1.size(), 142u) << line1;
        EXPECT_EQ(line2.size(), 139u) << line2;
        EXPECT_EQ(body.Lines()[2], "");
        ExpectColumns(line1, line2, c.columns);
    }
}

TEST(TransactionReport, EverySaleInListOrderAndNothingStored) {
    Today today(20, 9, 1993);
    PortfolioFileContent content;
    Add(content.transactions,
        Sold(Held({.title = "Siemens", .nominal = 10, .price = 600}), 650, 1.0, 0, "01.09.93"));
    // A price of 0 makes the cost, the divisor of the percentage, 0 as well.
    Add(content.transactions,
        Sold(Held({.title = "BASF", .nominal = 10, .price = 0}), 200, 1.0, 0, "02.09.93"));
    Add(content.transactions,
        Sold(Held({.title = "Bund", .kind = kBond, .nominal = 1000, .price = 100}), 100, 1.0, 0,
             "03.09.93"));
    Position cursor;
    content.transactions.First(cursor);
    const PortfolioFileContent before = content;
    ReportLines header, body;
    TransactionReport(content.portfolio.header, content.transactions, header, body);
    ASSERT_EQ(body.Count(), 9);
    EXPECT_EQ(Columns(body.Lines()[0], 2, 8), "BASF   ");
    // No purchase cost: a percentage of 0.
    EXPECT_EQ(Columns(body.Lines()[1], 102, 111), "      0.00");
    // The order is the list's, not that of adding: BASF precedes Siemens, and the bond follows
    // both shares.
    EXPECT_EQ(Columns(body.Lines()[3], 2, 8), "Siemens");
    EXPECT_EQ(Columns(body.Lines()[6], 2, 8), "Bund   ");
    // The report moves the list's cursor to the last record, index 2; going back to the first
    // restores the place it had when the copy was taken, so the comparison does not hinge on it.
    EXPECT_EQ(content.transactions.Current(), 2);
    content.transactions.First(cursor);
    EXPECT_EQ(content, before);
}

}  // namespace
}  // namespace falbrix
