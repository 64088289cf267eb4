/*
 * Checks the text that AnalysisOf makes for one position: an identity line and eleven detail
 * lines, whose content depends on the page asked for. One page calculates purchase, sale and gross
 * return, the other lists current price, high, low, target and stop. The fixture supplies the
 * fixed day, the currency table and the header from which the valuation is made, and the helper
 * compares a whole page at once. Single lines are checked where just a rate, a number format or a
 * kind of security matters.
 */
#include "reports/position_analysis.h"

#include <gtest/gtest.h>

#include "arithmetic/test_positions.h"

namespace falbrix {
namespace {

using testing::Held;
using testing::Today;

struct Analysed {
    const char* what;
    Position r;
    int page;
    const char* identity;
    // Unused lines have to be written as "". An entry left out of the list would be a null
    // pointer, and comparing a std::string with that is undefined.
    std::array<const char*, 11> lines;
};

void ExpectAnalysis(const Analysed& c, const Valuation& valuation) {
    SCOPED_TRACE(c.what);
    const PositionAnalysis a = AnalysisOf(c.r, valuation, c.page);
    EXPECT_EQ(a.identity, c.identity);
    for (std::size_t i = 0; i < a.lines.size(); ++i)
        EXPECT_EQ(a.lines[i], c.lines[i]) << "line " << 1101 + i;
}

// A share bought at 40 with fees and limit fees, now at 50: the balance's
// 4925.00 from 5000.00 less 1.5 % fictitious fees.
Position Share() {
    // Title and purchase date are left to the defaults of Held, which the identity line shows as
    // Siemens and 05.03.93. The fees of 10 and the limit fees of 5 appear as one amount of 15.00.
    Position r = Held({.nominal = 100, .price = 40, .fees = 10});
    r.SetLimitFees(5);
    r.SetIncome(20);
    r.SetCurrentPrice(50);
    r.SetTargetPrice(60);
    r.SetHighPrice(55);
    r.SetHighDate("01.07.93");
    r.SetLowPrice(38);
    r.SetLowDate("01.04.93");
    r.SetStopPrice(35.6);
    return r;
}

// The bond of the accrued-interest example: 8 % on 10000 from 15.03.91,
// bought at 98.5, now at 101; 411.11 accrued on 20.09.93.
Position Bond() {
    // High, low and target are not set here. The page of highs and lows therefore shows the
    // purchase price of 98.5 and the purchase date for both extremes, and a target of zero.
    Position r = Held({.title = "8% Bund",
                       .kind = kBond,
                       .nominal = 10000,
                       .price = 98.5,
                       .fees = 12.5,
                       .interestRate = 8,
                       .interestDate = "15.03.91"});
    r.SetCurrentPrice(101);
    // Equals 10000 x 8 % x 185 / 360, the interest for 185 days on the nominal, not on the price
    // paid.
    r.SetAccruedInterest(411.11);
    r.SetMaturityDate("15.03.01");
    // Gives 87.665, a value that needs more than two decimals and so shows that bond prices keep
    // five.
    r.SetStopPrice(0.89 * 98.5);
    return r;
}

// On 20.09.93, with the default currency table and factors.
class AnalysisTest : public ::testing::Test {
  protected:
    Today today_{20, 9, 1993};
    const CurrencyTable currencies_ = CurrencyTable::Defaults();
    const PortfolioHeader header_ = PortfolioHeader::Defaults();
    // Members are constructed in the order they are declared, so the valuation has to stay below
    // the table and the header it is made from.
    const Valuation valuation{currencies_, header_};
};

TEST_F(AnalysisTest, PurchaseAndSaleOfAShareAndABond) {
    // The amounts build on one another. For the share, 4000 + 15 = 4015 is paid and 5000 - 75 =
    // 4925 received; the difference of 910 plus 20 of income gives 930. For the bond, 9948.50 -
    // 9862.50 = 86, and 411.11 of accrued interest brings it to 497.11.
    const Analysed cases[] = {
        {"share",
         Share(),
         kAnalysisPurchaseAndSale,
         "     100 Stk Siemens gekauft am 05.03.93 / Währung: Deutsche Mark",
         {"     100 *      40.00 *  1.0000000 =    4000.00 DM     Einkaufswert ",
          " +      15.00 DM     EK- und Limitspesen", "    4015.00 DM     Einkaufswert",
          "Am 20.09.93",
          "     100 *      50.00 *  1.0000000 =    5000.00 DM     Aktueller Kurswert ",
          " -      75.00 DM     fikt. Verkaufsspesen", "    4925.00 DM     Verkaufswert",
          "       910.00 DM     EK/VK Differenz ", " +      20.00 DM     Zins / Dividende",
          " +       0.00 DM     Stückzinsen", "     930.00 DM     Brutto Erlöse"}},
        // Prices in percent, shown as fractions; the accrued interest is
        // part of the gross return.
        {"bond",
         Bond(),
         kAnalysisPurchaseAndSale,
         "   10000 Stk 8% Bund gekauft am 05.03.93 / Währung: Deutsche Mark",
         {"   10000 *  0.9850000 *  1.0000000 =    9850.00 DM     Einkaufswert ",
          " +      12.50 DM     EK- und Limitspesen", "    9862.50 DM     Einkaufswert",
          "Am 20.09.93",
          "   10000 *  1.0100000 *  1.0000000 =   10100.00 DM     Aktueller Kurswert ",
          " -     151.50 DM     fikt. Verkaufsspesen", "    9948.50 DM     Verkaufswert",
          "        86.00 DM     EK/VK Differenz ", " +       0.00 DM     Zins / Dividende",
          " +     411.11 DM     Stückzinsen", "     497.11 DM     Brutto Erlöse"}},
    };
    for (const Analysed& c : cases) ExpectAnalysis(c, valuation);
}

TEST_F(AnalysisTest, HighsAndLowsOfAShareAndABond) {
    Position merged = Bond();
    // Adds the note on a merged position in the tenth line. The share in the same table has no
    // mark and leaves that line empty.
    merged.SetMergeMark(1.0);
    const Analysed cases[] = {
        {"share: no maturity line",
         Share(),
         kAnalysisHighsAndLows,
         "     100 Stk Siemens gekauft am 05.03.93 / Währung: Deutsche Mark",
         {"                                    Akt. Kurs am 20.09.93  =      50.00 DM",
          "  Höchstkurs am 01.07.93 =      55.00 DM", "Kursziel               =      60.00 DM", "",
          "", "  Tiefstkurs am 01.04.93 =      38.00 DM", "Stopkurs               =      35.60 DM",
          "", "", "", ""}},
        // Bond prices stay in percent, with five decimals.
        {"merged bond",
         merged,
         kAnalysisHighsAndLows,
         "   10000 Stk 8% Bund gekauft am 05.03.93 / Währung: Deutsche Mark",
         {"                                    Akt. Kurs am 20.09.93  =  101.00000 DM",
          "  Höchstkurs am 05.03.93 =   98.50000 DM", "Kursziel               =    0.00000 DM", "",
          "", "  Tiefstkurs am 05.03.93 =   98.50000 DM", "Stopkurs               =   87.66500 DM",
          "  Laufzeit bis 15.03.01", "", "  Dieser Posten ist ein Mischposten !", ""}},
    };
    for (const Analysed& c : cases) ExpectAnalysis(c, valuation);
}

// A foreign share at today's table rate, a fractional holding, and an
// option, which is priced per piece like a share.
TEST_F(AnalysisTest, RatesFractionsAndOptions) {
    // The purchase line keeps the stored rate, 10 x 40 x 1.5 = 600.00, while the current value
    // takes the table's rate, 10 x 44 x 1.6135 = 709.94. After 1.5 % fees 699.29 remains.
    Position boeing =
        Held({.title = "Boeing", .nominal = 10, .price = 40, .rate = 1.5, .currency = 1});
    boeing.SetCurrentPrice(44);
    PositionAnalysis a = AnalysisOf(boeing, valuation, kAnalysisPurchaseAndSale);
    EXPECT_EQ(a.identity, "      10 Stk Boeing gekauft am 05.03.93 / Währung: US-Dollar");
    EXPECT_EQ(a.lines[0], "      10 *      40.00 *  1.5000000 =     600.00 DM     Einkaufswert ");
    EXPECT_EQ(a.lines[4],
              "      10 *      44.00 *  1.6135000 =     709.94 DM     Aktueller Kurswert ");
    EXPECT_EQ(a.lines[6], "     699.29 DM     Verkaufswert");
    // Prices on this page stay in the currency of the security and carry its sign, whereas the
    // purchase and sale page converts its amounts to DM.
    EXPECT_EQ(AnalysisOf(boeing, valuation, kAnalysisHighsAndLows).lines[2],
              "Kursziel               =       0.00 US$");

    // A fractional holding is printed with six decimals. That makes nine characters, one more than
    // the eight used for whole numbers, so the text after it begins one place later.
    const Position fraction = Held({.nominal = 12.5, .price = 40});
    a = AnalysisOf(fraction, valuation, kAnalysisPurchaseAndSale);
    EXPECT_EQ(a.identity.substr(0, 14), "12.500000 Stk ");
    EXPECT_EQ(a.lines[0].substr(0, 12), "12.500000 * ");

    // Priced per piece, 100 x 2.50 makes 250.00; read as a percentage, as for a bond, it would be
    // 2.50. The maturity date is set so that the empty term line below proves the kind decides,
    // not a missing date.
    Position option = Held({.title = "Call", .kind = kOption, .nominal = 100, .price = 2.5});
    option.SetMaturityDate("20.12.93");
    a = AnalysisOf(option, valuation, kAnalysisPurchaseAndSale);
    EXPECT_EQ(a.lines[0], "     100 *       2.50 *  1.0000000 =     250.00 DM     Einkaufswert ");
    a = AnalysisOf(option, valuation, kAnalysisHighsAndLows);
    EXPECT_EQ(a.lines[0], std::string(36, ' ') + "Akt. Kurs am 20.09.93  =       2.50 DM");
    EXPECT_EQ(a.lines[7], "");  // only the bond kinds have a term
}

// A figure wider than its column is shown whole, never cut.
TEST_F(AnalysisTest, AWideFigureIsNotCut) {
    // The product of 5000000000.00 has thirteen characters in a column of ten and is also beyond
    // the range of a 32-bit integer. The line grows to the right and still keeps the blank after
    // the equals sign.
    const Position big = Held({.nominal = 1000000, .price = 5000});
    const PositionAnalysis a = AnalysisOf(big, valuation, kAnalysisPurchaseAndSale);
    EXPECT_EQ(a.lines[0],
              " 1000000 *    5000.00 *  1.0000000 = 5000000000.00 DM     Einkaufswert ");
}

}  // namespace
}  // namespace falbrix
