#include "reports/transaction_lines.h"

#include <gtest/gtest.h>

#include "arithmetic/test_positions.h"

namespace falbrix {
namespace {

using testing::Add;
using testing::Held;

// A sold record as the sale leaves it.
Position Sold(Position t, double price, double fees, const char* date) {
    t.SetCurrentPrice(price);
    t.SetCurrentRate(1.0);
    t.SetSaleFees(fees);
    t.SetCurrentDate(date);
    return t;
}

TEST(TransactionLines, HeadingsOfTheThreeViews) {
    EXPECT_EQ(TransactionHeading(kTransactionsPurchase),
              "Name            Kaufdatum  Stk-Zahl  Kaufkurs  Währ. Kurs   Spesen   Kaufwert");
    EXPECT_EQ(TransactionHeading(kTransactionsSale),
              "Name            VK-Datum   Stk-Zahl  Verk.Kurs  Verk.WKurs  VKSpesen  VK-Wert");
    EXPECT_EQ(TransactionHeading(kTransactionsGain),
              "Name             Kaufwert    VK-Wert    Zins/Div.  Gewinn    Gew.%    Gew/Jahr");
    EXPECT_EQ(TransactionHeading(7), TransactionHeading(kTransactionsPurchase));
}

TEST(TransactionLines, EveryViewOfAShareAndABond) {
    // 40 of a share held six months: outlay 4010, proceeds 4790, income 20,
    // gain 800 = 19.95 %, 39.90 % a year.
    Position basf = Held({.title = "BASF", .nominal = 40, .price = 100, .fees = 10});
    basf.SetLimitFees(5);  // not in the outlay
    basf.SetIncome(20);
    basf = Sold(basf, 120, 10, "05.09.93");
    // A bond sold on its purchase day with interest received: the interest
    // is not in the proceeds, and without holding days there is no gain a year.
    Position bund = Held({.title = "8% Bund",
                          .kind = kBond,
                          .nominal = 5000,
                          .price = 98.5,
                          .fees = 12.5,
                          .interestRate = 7,
                          .interestDate = "05.12.92"});
    bund = Sold(bund, 101, 15, "05.03.93");
    bund.SetAccruedInterest(87.5);
    Position zero = Held({.title = "Null", .kind = kZeroCouponBond, .nominal = 1000, .price = 0});
    zero = Sold(zero, 0, 0, "05.04.93");

    struct Case {
        const char* what;
        const Position& t;
        int view;
        const char* line;
    };
    const Case cases[] = {
        {"share, purchase", basf, kTransactionsPurchase,
         "BASF             05.03.93       40     100.00    1.0000      10.00    4010.00"},
        {"share, sale", basf, kTransactionsSale,
         "BASF             05.09.93       40     120.00    1.0000      10.00    4790.00"},
        {"share, gain", basf, kTransactionsGain,
         "BASF               4010.00    4790.00     20.00     800.00    19.95    39.90  A"},
        {"bond, sale", bund, kTransactionsSale,
         "8% Bund          05.03.93     5000     101.00    1.0000      15.00    5035.00"},
        {"bond, gain", bund, kTransactionsGain,
         "8% Bund            4937.50    5035.00      0.00      97.50     1.97     0.00  R"},
        {"zero outlay: no percentage", zero, kTransactionsGain,
         "Null                  0.00       0.00      0.00       0.00     0.00     0.00  N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line;
        AppendTransactionLine(line, c.t, c.view);
        EXPECT_EQ(line, c.line);
    }
}

// The title column is 16 characters, counted as characters, not UTF-8
// bytes; a fractional nominal takes six decimals and widens its column.
TEST(TransactionLines, TitlesAndNominals) {
    TransactionList sales;
    Add(sales,
        Sold(Held({.title = "Deutsche Telekom", .nominal = 12.5, .price = 10}), 10, 0, "05.04.93"));
    Add(sales,
        Sold(Held({.title = "Münchener Rück", .nominal = 3, .price = 10}), 10, 0, "05.04.93"));
    const std::vector<std::string> lines = TransactionLines(sales, kTransactionsPurchase);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "Deutsche Telekom 05.03.93 12.500000      10.00    1.0000       0.00     125.00");
    EXPECT_EQ(lines[1],
              "Münchener Rück   05.03.93        3      10.00    1.0000       0.00      30.00");
}

}  // namespace
}  // namespace falbrix
