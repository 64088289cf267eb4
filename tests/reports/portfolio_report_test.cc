/*
 * Builds small portfolios in memory, runs the depot report on them and compares the lines it gives
 * with literal text. The clock is fixed at 20.09.93 before the positions are made, since the
 * heading, the accrued interest and so the totals depend on the day. A position takes three body
 * lines, two of figures and a blank one, and the closing block adds eleven, so the tests find a
 * line by counting from these numbers. The report also writes into the portfolio it is given, and
 * some tests read the header totals and the cursor after the run.
 */
#include "reports/portfolio_report.h"

#include <gtest/gtest.h>

#include "arithmetic/euro.h"
#include "arithmetic/test_positions.h"
#include "column_checks.h"

namespace falbrix {
namespace {

using testing::Add;
using testing::ExpectColumns;
using testing::Held;
using testing::Today;

// The two sinks stay apart so that a test can index body lines without first skipping the page
// header.
struct Built {
    ReportLines header;
    ReportLines body;
};

// The portfolio is taken by non-const reference because the report stores its totals in the header
// and moves the cursor of the position list. A caller that goes on using the portfolio sees those
// changes.
Built Build(Portfolio& portfolio, const CurrencyTable& table = CurrencyTable::Defaults()) {
    Built b;
    PortfolioReport(portfolio, table, b.header, b.body);
    return b;
}

TEST(PortfolioReport, PageHeader) {
    Today today(20, 9, 1993);
    Portfolio portfolio;
    PortfolioHeader& h = portfolio.header;
    h.SetFirstName("Erika");
    h.SetLastName("Mustermann");
    h.SetStreet("Große Straße 12");
    h.SetPostCode("80331");
    h.SetTown("München");
    h.SetPhonePrivate("089/1");
    h.SetPhoneBusiness("089/2");
    h.SetGiroAccount("4711");
    h.SetDepotNo("0815");
    const Built b = Build(portfolio);
    // Twelve lines. Neighbouring literals without a comma between them join into one element, so
    // the two rows of column titles are two entries, not four. A comma added there would change
    // the count and fail the comparison.
    const std::vector<std::string> expected = {
        std::string(62, ' ') + "Depotausdruck vom 20.09.93     Seite:",
        "     Erika  Mustermann",
        "     Große Straße 12",
        "     80331  München",
        "     Telefon privat: 089/1  Telefon geschäftlich: 089/2",
        "     Konto-Nr.:4711  Depot-Nr:0815",
        "",
        "",
        " Titel           WP-Kenn.           Zins %    W.Kaufk.   L-Geb.   Ak.WKurs  E-Kaufwert  "
        "Stk.Zins   Gewinn   Änderung  Zinsterm.  Stoploss ",
        "                 Bank               Nominal   Kaufkurs   Spesen   Akt.Kurs   Kurswert   "
        "Zins/Div.     %          %    Kaufdatum  Kursziel ",
        "",
        "",
    };
    EXPECT_EQ(b.header.Lines(), expected);
    // Nothing to list: no body, and the totals are left alone.
    EXPECT_EQ(b.body.Count(), 0);
}

TEST(PortfolioReport, ColumnsOfSharesAndBonds) {
    Today today(20, 9, 1993);
    struct Case {
        const char* what;
        Position p;
        // 1-based first and last column, and the text there; line 1 or 2.
        std::vector<testing::ColumnCheck> columns;
        // Counts characters in the second line of the entry. The fractional case overrides it with
        // 137, because its longer nominal moves the rest of that line by one place.
        std::size_t line2Length = 136;
    };
    // Worth 100 x 650 = 65000 at purchase and 64025 after 1.5 % sale fees, hence a gain of -975.00
    // and -1.50 %. If the stored 50 were counted, the gain would be -925.00.
    Position home = Held({.title = "Siemens Stammak", .nominal = 100, .price = 650});
    home.SetSecurityNo("723610");
    home.SetAccruedInterest(50);  // a share's stored interest is neither shown nor counted
    // Checks the value before and after the sale fees: 100 x 41.25 x 1.6135 = 6655.69, and that
    // times 0.985 is 6555.85.
    Position foreign =
        Held({.title = "Coca-Cola", .nominal = 100, .price = 41.25, .rate = 1.6135, .currency = 1});
    Position fractional = Held({.title = "BASF", .nominal = 12.5, .price = 200});
    fractional.SetTargetPrice(250);
    // The gain of 261.11 and the change of 411.11 are both divided by the purchase cost of 10000,
    // giving 2.61 and 4.11 %. Dividing the change by the net value of 9850 would give 4.17
    // instead.
    Position bond = Held({.title = "8% Bund",
                          .kind = kBond,
                          .nominal = 10000,
                          .price = 100,
                          .date = "02.04.93",
                          .interestRate = 8,
                          .interestDate = "15.03.91"});
    bond.SetAccruedInterest(100);  // stored on an earlier day; today's is 411.11
    // Costs nothing but has a current price, so a percentage of the purchase cost would divide by
    // zero. The report has to print 0.00 in both places.
    Position free = Held({.title = "Gratisaktie", .nominal = 10, .price = 0});
    free.SetCurrentPrice(12);
    free.SetRefPrice(12);

    // The checks give line, first column, last column and text, with both columns included. The
    // blanks belong to the text, so a check also proves the alignment and, for a share, that the
    // interest fields stay empty.
    const Case cases[] = {
        {"share in the home currency, a title of 15 characters",
         home,
         {{1, 1, 17, " Siemens Stammak "},
          {1, 18, 25, "723610  "},
          {1, 26, 43, std::string(18, ' ')},
          {1, 44, 53, "      1.00"},
          {1, 65, 74, "      1.00"},
          {1, 76, 85, "  65000.00"},
          {1, 86, 95, std::string(10, ' ')},
          // 65000 x 0.985 - 65000
          {1, 96, 105, "   -975.00"},
          {1, 117, 126, std::string(10, ' ')},
          {2, 33, 42, "       100"},
          {2, 96, 105, "     -1.50"}}},
        {"share in US-Dollar at 1.6135",
         foreign,
         {{1, 44, 53, "   1.61350"},
          {1, 65, 74, "   1.61350"},
          {1, 76, 85, "   6655.69"},
          {2, 76, 85, "   6555.85"}}},
        {"fractional nominal: eight decimals, the rest one place to the right",
         fractional,
         {{2, 33, 44, "12.50000000 "}, {2, 45, 54, "    200.00"}, {2, 128, 137, "    250.00"}},
         137},
        {"bond: interest rate, stored interest, interest date; today's interest in the gain",
         bond,
         {{1, 33, 42, "      8.00"},
          {1, 86, 95, "    100.00"},
          // 9850 - 10000 + 0 + 411.11; the change 9850 - 9850 + 411.11 - 0
          {1, 96, 105, "    261.11"},
          {1, 107, 116, "    411.11"},
          {1, 119, 126, "15.03.91"},
          {2, 96, 105, "      2.61"},
          {2, 107, 116, "      4.11"},
          {2, 119, 126, "02.04.93"}}},
        {"no purchase cost: both percentages 0",
         free,
         {{1, 76, 85, "      0.00"}, {2, 96, 105, "      0.00"}, {2, 107, 116, "      0.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Portfolio portfolio;
        Add(portfolio.positions, c.p);
        const Built b = Build(portfolio);
        // An assertion that ends the test, because the lines below index into the body and would
        // read past its end if the entry were missing.
        ASSERT_EQ(b.body.Count(), 3 + 11);
        const std::string& line1 = b.body.Lines()[0];
        const std::string& line2 = b.body.Lines()[1];
        EXPECT_EQ(line1.size(), 137u) << line1;
        EXPECT_EQ(line2.size(), c.line2Length) << line2;
        EXPECT_EQ(b.body.Lines()[2], "");
        ExpectColumns(line1, line2, c.columns);
    }
}

// A number wider than its column keeps every digit, one blank apart from
// the column before it; a bond changed to the Euro has its nominal in cents.
TEST(PortfolioReport, WideNumbersNeverRunIntoTheColumnBefore) {
    Today today(20, 9, 1993);
    struct Case {
        const char* what;
        Position p;
        bool toEuro;
        int line;  // 1 or 2 of the entry
        // Searched for anywhere in the line, so no column is fixed. The blanks at both ends are
        // part of the check: they show that the figure touches neither neighbour.
        const char* shows;
    };
    // Converted at 1.95583, the nominal of 10000 becomes 5112.92, which needs two decimals where a
    // whole nominal is printed with none.
    Position bond = Held({.title = "6% Bund", .kind = kBond, .nominal = 10000, .price = 100});
    bond.SetBank("Sparkasse Hambur");  // wider than its column
    // With its two decimals this amount has ten characters, exactly the width of its column, so
    // the separating blank has to come from outside the number.
    Position fees = Held({.title = "BASF", .nominal = 10, .price = 200, .fees = 1234567.89});
    Position limit = Held({.title = "BASF", .nominal = 10, .price = 200});
    limit.SetLimitFees(-12345678.9);
    // Eight decimals make this 12.34567800, eleven characters, and the wide bank name stands
    // directly before it.
    Position fraction = Held({.title = "Fonds", .nominal = 12.345678, .price = 20});
    fraction.SetBank("Sparkasse Hambur");
    const Case cases[] = {
        {"a bond's nominal changed to the Euro, after a bank wider than its column", bond, true, 2,
         " Sparkasse Hambur   5112.92 "},
        {"fees that fill their column, after the purchase price", fees, false, 2,
         "    200.00 1234567.89 "},
        {"limit fees wider than their column, after the rate", limit, false, 1,
         "      1.00 -12345678.90 "},
        {"a fraction of shares after a bank wider than its column", fraction, false, 2,
         " Sparkasse Hambur 12.34567800 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortfolioFileContent content;
        Add(content.portfolio.positions, c.p);
        // The conversion takes the content of a whole file, which is why this test holds a
        // PortfolioFileContent and not a bare Portfolio. It has to run before the report is built.
        if (c.toEuro) ConvertToEuro(content, 1.95583);
        const Built b = Build(content.portfolio);
        ASSERT_GE(b.body.Count(), 2);
        const std::string& line = b.body.Lines()[static_cast<std::size_t>(c.line - 1)];
        EXPECT_NE(line.find(c.shows), std::string::npos) << line;
    }
}

// One share: 100 x 50.00, worth 4925.00 net of the sale fees.
Portfolio OneShare(double capital, double refCapital) {
    Portfolio portfolio;
    Add(portfolio.positions, Held({.title = "Siemens", .nominal = 100, .price = 50}));
    PortfolioHeader& h = portfolio.header;
    h.SetLiquidity(1000);
    h.SetCapital(capital);
    h.SetMarketValue(1);  // stale totals, replaced by the report's
    h.SetGain(2);
    h.SetRefDateText("30.06.93");
    // The reference day gives the middle column by subtraction: capital 6000 - 5000 = 1000, market
    // value 4925 - 4000 = 925, liquidity 1000 - 2000 = -1000, gain -75 - 1000 = -1075. The
    // reference total is 4000 + 2000 = 6000, so the depot value changes by 5925 - 6000 = -75.
    h.SetRefCapital(refCapital);
    h.SetRefMarketValue(4000);
    h.SetRefLiquidity(2000);
    h.SetRefGain(1000);
    // Six different values, so that two sums printed in each other's row would fail the closing
    // block.
    h.SetSumFees(1);
    h.SetSumIncome(2);
    h.SetSumTaxCredit(3);
    h.SetSumWithholdingTax(4);
    h.SetSumGainTaxable(5);
    h.SetSumGainTaxFree(6);
    return portfolio;
}

TEST(PortfolioReport, ClosingBlock) {
    Today today(20, 9, 1993);
    Portfolio portfolio = OneShare(6000, 5000);
    const Built b = Build(portfolio);
    // The eleven closing lines, three of them blank before the heading. Each row of figures joins
    // three independent tables: today's balance, the change since the reference day and the
    // running sums.
    const std::vector<std::string> expected = {
        "",
        "",
        "",
        "               Depotbilanz:                           Änderung seit 30.06.93"
        "                 Bilanz der laufenden Summen:",
        "",
        "           Eingezahltes Kapital:      6000.00      Eingezahltes Kapital:      1000.00"
        "      Gezahlte Spesen:               1.00",
        "           Kurswert + Stk-Zins:       4925.00      Kurswert + Stk-Zins:        925.00"
        "      Erh. Divid. u. Zinsen:         2.00",
        "           Liquidität:                1000.00      Liquidität:               -1000.00"
        "      Körperschaftsteuer:            3.00",
        "           Depotwert:                 5925.00      Depotwert                   -75.00"
        "      Zinsabschlagsteuer:            4.00",
        "           Gewinn/Verlust:             -75.00      Gewinn/Verlust:           -1075.00"
        "      Steuerpfl. Kursgewinne:        5.00",
        // -75 / 6000 x 100, and that less 1000 / 5000 x 100
        "           Gewinn/Verlust in %:         -1.25      Gewinn/Verlust in %:        -21.25"
        "      Steuerfreie Kursgewinne:       6.00",
    };
    ASSERT_EQ(b.body.Count(), 3 + 11);
    // Skips the three lines of the single position. The count asserted before keeps the iterator
    // within the body.
    EXPECT_EQ(std::vector<std::string>(b.body.Lines().begin() + 3, b.body.Lines().end()), expected);
    // The totals printed stay in the header; the cursor is on the last position.
    EXPECT_EQ(portfolio.header.MarketValue(), 4925.0);
    // Market value plus liquidity less capital: 4925 + 1000 - 6000 = -75. The gain of 2 set
    // beforehand must not survive.
    EXPECT_EQ(portfolio.header.Gain(), -75.0);
    EXPECT_EQ(portfolio.positions.Current(), 0);
}

TEST(PortfolioReport, GainPercentagesTestForZeroOnly) {
    Today today(20, 9, 1993);
    struct Case {
        double capital;
        double refCapital;
        const char* percentages;  // line 6 from its first value to the change
    };
    // A zero in either capital sets the whole change to 0.00, not just the half that cannot be
    // divided: the first case does not show -20.00, nor the second -1.25. Negative capital is
    // divided as it stands, so in the last case -1.25 less 1000 / -1000 x 100 gives 98.75.
    const Case cases[] = {
        {0, 5000, "  0.00      Gewinn/Verlust in %:          0.00"},
        {6000, 0, " -1.25      Gewinn/Verlust in %:          0.00"},
        // (5925 + 1000) / -1000 x 100; 6925 / -1000 x 100 - 1000 / 5000 x 100
        {-1000, 5000, "-692.50      Gewinn/Verlust in %:       -712.50"},
        {6000, -1000, " -1.25      Gewinn/Verlust in %:         98.75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capital) + " / " + std::to_string(c.refCapital));
        Portfolio portfolio = OneShare(c.capital, c.refCapital);
        const Built b = Build(portfolio);
        const std::string& line = b.body.Lines().back();
        const std::string label = "           Gewinn/Verlust in %:        ";
        ASSERT_EQ(line.substr(0, label.size()), label);
        // Compares just as many characters as the case lists, which leaves the running sum at the
        // end of the line out. The lengths differ because -692.50 is one character longer than the
        // field and pushes the rest to the right.
        EXPECT_EQ(line.substr(label.size(), std::string(c.percentages).size()), c.percentages);
    }
}

TEST(PortfolioReport, MarketValueIsTodaysSumOfEveryPosition) {
    Today today(20, 9, 1993);
    Portfolio portfolio;
    Add(portfolio.positions, Held({.title = "Siemens", .nominal = 100, .price = 50}));
    Add(portfolio.positions, Held({.title = "8% Bund",
                                   .kind = kBond,
                                   .nominal = 10000,
                                   .price = 100,
                                   .interestRate = 8,
                                   .interestDate = "15.03.91"}));
    // Bought at a rate of 1.5 but valued at the table's 1.6135. With the purchase rate it would
    // add 591.00 instead of 635.72.
    Add(portfolio.positions,
        Held({.title = "Coca-Cola", .nominal = 10, .price = 40, .rate = 1.5, .currency = 1}));
    portfolio.header.SetCapital(20000);
    const Built b = Build(portfolio);
    // 4925 + (9850 + 411.11) + 10 x 40 x 1.6135 x 0.985
    const double expected = 4925.0 + (9850.0 + 10000 * 8 / 100.0 * 185 / 360.0) + 635.719;
    EXPECT_NEAR(portfolio.header.MarketValue(), expected, 0.001);
    // No liquidity is set here, so the gain is simply the market value less the capital of 20000.
    EXPECT_NEAR(portfolio.header.Gain(), expected - 20000, 0.001);
    ASSERT_EQ(b.body.Count(), 3 * 3 + 11);
    // Three entries of three lines come first; index 6 of the closing block is then the row with
    // market value plus accrued interest. It must print the same total that was stored in the
    // header.
    EXPECT_NE(b.body.Lines()[3 * 3 + 6].find("   15821.83"), std::string::npos)
        << b.body.Lines()[3 * 3 + 6];
    // Positions count from zero, so 2 is the last of the three.
    EXPECT_EQ(portfolio.positions.Current(), 2);
}

}  // namespace
}  // namespace falbrix
