/*
 * Pins the exact text of one portfolio row in each view: column widths, rounding, markers and the
 * closing kind letter. A test builds a position with Held, adds prices or fees through setters,
 * and Line values it with the shared default table and header before formatting. Expected strings
 * are literal, so a column moved by one blank fails here. Widths are checked in bytes, which equal
 * characters only for ASCII titles.
 */
#include "shell/list_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "data/numbers.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::Held;

// Expected amounts depend on these defaults: currency 1 stands at 1.6135, so changing a built-in
// rate changes the bond's figures below.
const CurrencyTable kTable = CurrencyTable::Defaults();
const PortfolioHeader kHeader = PortfolioHeader::Defaults();

std::string Line(const Position& p, int view) {
    return FormatLine(p, view, Valuation(kTable, kHeader));
}

TEST(ListLines, PurchaseViewOfASiemensShare) {
    // Cost is 100 x 650 + 97.50 = 65097.50. The ? appears because no target is set, and a target
    // of 0 counts as exceeded.
    const Position siemens =
        Held({.title = "Siemens", .nominal = 100, .price = 650, .fees = 97.5, .date = "05.03.93"});
    const std::string line = Line(siemens, kViewPurchase);
    EXPECT_EQ(line,
              "Siemens         ? 05.03.93      100     650.00    1.0000      97.50   65097.50");
    EXPECT_EQ(line.size(), 78u);
}

TEST(ListLines, EveryView) {
    Position bond = Held({.title = "Bund 8%",
                          .kind = kBond,
                          .nominal = 10000,
                          .price = 98.5,
                          .fees = 12.5,
                          .date = "15.03.93",
                          .currency = 1});
    bond.SetSecurityNo("113456");
    bond.SetCurrentPrice(101);
    // The purchase view adds this to the fees of 12.5, giving the 15.00 shown and a cost of 9850 +
    // 15 = 9865.
    bond.SetLimitFees(2.5);
    bond.SetIncome(800);
    bond.SetAccruedInterest(411.11);
    // With the target of 110, this encloses the current price of 101, so both marker columns stay
    // blank.
    bond.SetStopPrice(87.67);
    bond.SetTargetPrice(110);
    bond.SetRefPrice(100);
    bond.SetRefRate(1.5);
    bond.SetRefIncome(0);
    bond.SetRefAccruedInterest(300);
    // value 10000 x 101 / 100 x 1.6135 = 16296.35, fees 244.45, net 16051.90;
    // cost 9865.00, gain 16051.90 + 800 + 411.11 - 9865 = 7398.01 (74.99 %);
    // at the reference: 15000 less 225 = 14775, gain 14775 + 300 - 9865 = 5210 (52.81 %).
    struct Case {
        int view;
        const char* expected;
    };
    // The change view is current less reference: price 101 - 100, rate 1.6135 - 1.5, interest
    // 411.11 - 300, gain 7398.01 - 5210 = 2188.01, and 74.99 - 52.81 = 22.18 percentage points.
    const Case cases[] = {
        {kViewPurchase,
         "Bund 8%           15.03.93    10000      98.50    1.0000      15.00    9865.00"},
        {kViewCurrent,
         "Bund 8%              113456    10000     101.00    1.6135     244.45   16051.90"},
        {kViewGain,
         "Bund 8%             9865.00   16051.90     411.11     800.00   7398.01  74.99  R"},
        {kViewChange,
         "Bund 8%                 1.00  0.1135000     111.11     800.00    2188.01  22.18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        EXPECT_EQ(Line(bond, c.view), c.expected);
    }
    // An unknown view number falls back to the purchase view, in row and header alike, so the two
    // still match.
    EXPECT_EQ(Line(bond, 9), Line(bond, kViewPurchase));
    EXPECT_EQ(ListHeader(9), ListHeader(kViewPurchase));
}

TEST(ListLines, MarkersStandAtFifteenAndSixteenInEveryView) {
    struct Case {
        double current, stop, target;
        const char* markers;
    };
    // Both comparisons are strict: a price of 0 with stop and target at 0 sets no marker, while 5
    // already exceeds a target of 0.
    const Case cases[] = {
        {100, 89, 120, "  "}, {88, 89, 120, "! "},
        {130, 89, 120, " ?"}, {5, 0, 0, " ?"},  // no target set
        {0, 0, 0, "  "},
    };
    for (const Case& c : cases) {
        for (int view = 0; view < kViewCount; ++view) {
            SCOPED_TRACE(::testing::Message() << c.current << " in view " << view);
            Position p = Held({.title = "Bayer", .nominal = 10, .price = 100});
            p.SetCurrentPrice(c.current);
            p.SetStopPrice(c.stop);
            p.SetTargetPrice(c.target);
            // The third character is the blank that separates the markers from the next column.
            EXPECT_EQ(Line(p, view).substr(15, 3), std::string(c.markers) + " ");
        }
    }
}

TEST(ListLines, TitlesAndNominals) {
    struct Case {
        const char* name;
        const char* title;
        double nominal;
        const char* start;  // of the purchase view, up to the blank after the nominal
    };
    // An overlong title is not cut: sixteen characters shift the rest of the row by one.
    const Case cases[] = {
        {"whole nominal", "Bayer", 100, "Bayer           ? 05.03.93      100 "},
        {"fractional nominal", "Bayer", 12.5, "Bayer           ? 05.03.93 12.500000 "},
        {"small fraction", "Bayer", 0.25, "Bayer           ? 05.03.93 0.250000 "},
        {"sixteen characters push the columns", "Deutsche Telekom", 100,
         "Deutsche Telekom ? 05.03.93      100 "},
        {"umlauts count as one character", "Münchener Rück", 7,
         "Münchener Rück  ? 05.03.93        7 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Position p = Held({.title = c.title, .nominal = c.nominal, .price = 10});
        EXPECT_TRUE(Line(p, kViewPurchase).starts_with(c.start)) << Line(p, kViewPurchase);
        // The current view shows the nominal the same way, after the number.
        const std::string nominal = std::string(c.start).substr(std::string(c.start).size() - 10);
        // The last ten bytes of the start hold the nominal and its trailing blank, all ASCII, so
        // slicing is unaffected by umlauts in the title.
        EXPECT_NE(Line(p, kViewCurrent).find(nominal), std::string::npos);
    }
}

// A bond's face value changed to the Euro is a cent amount and shows as one;
// any other fraction keeps its six decimals.
TEST(ListLines, ABondsNominalInCents) {
    const std::pair<double, const char*> cases[] = {
        {5112.92, "Bund            ? 05.03.93  5112.92 "},
        {0.5, "Bund            ? 05.03.93     0.50 "},
        {5112.918812, "Bund            ? 05.03.93 5112.918812 "},
    };
    for (const auto& [nominal, start] : cases) {
        SCOPED_TRACE(start);
        const Position p = Held({.title = "Bund", .kind = kBond, .nominal = nominal, .price = 100});
        EXPECT_TRUE(Line(p, kViewPurchase).starts_with(start)) << Line(p, kViewPurchase);
    }
}

TEST(ListLines, KindLetterEndsTheGainView) {
    const std::pair<std::int16_t, const char*> kinds[] = {
        {kShare, "  A"}, {kOption, "  O"}, {kBond, "  R"}, {kZeroCouponBond, "  N"}, {7, "  "}};
    for (const auto& [kind, end] : kinds) {
        SCOPED_TRACE(kind);
        const std::string line = Line(Held({.kind = kind}), kViewGain);
        EXPECT_TRUE(line.ends_with(end)) << line;
        // A known kind gives 80 characters; kind 7 gets no letter and gives 79, which the check on
        // the ending alone would not prove.
        EXPECT_EQ(line.size(), 78u + std::string_view(end).size() - 1);
    }
}

}  // namespace
}  // namespace falbrix
