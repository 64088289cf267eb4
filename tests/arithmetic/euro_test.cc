/*
 * Checks the arithmetic of a changeover to the Euro in memory, from single fields up to the
 * figures a user reads. The field tests set one value, convert, and compare exactly, after passing
 * the expected number through the same storage rounding as the records. The large test builds a
 * portfolio and a currency table in old money, converts copies of both and compares two lists of
 * figures entry by entry. Both have to be converted with the same rate, since foreign holdings are
 * valued through the table. The table tests also cover refusals, where the table must come back
 * unchanged.
 */
#include "arithmetic/euro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "arithmetic/position_figures.h"
#include "arithmetic/totals.h"
#include "data/field_units.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::Add;
using testing::Held;
using testing::Purchase;
using testing::Today;

constexpr double kDm = 1.95583;
constexpr double kOes = 13.7603;

TEST(EuroUnits, CheckRejectsMissingDoubleAndMisplacedUnits) {
    // The unit tables of both records pass the same check in a static_assert
    // (data/field_units.h); here the check itself must fail where it should.
    constexpr std::array fields = {FieldInfo{"A", FieldType::Real, 0, 6},
                                   FieldInfo{"B", FieldType::Text, 6, 4},
                                   FieldInfo{"C", FieldType::RealArray, 10, 12}};
    // The reals start at offsets 0 and 10. A valid table names each of them once and leaves out
    // the text field at 6; an array counts as one entry, at its first element.
    constexpr std::array good = {FieldUnitInfo{0, FieldUnit::kHomeAmount},
                                 FieldUnitInfo{10, FieldUnit::kPercentOrFactor}};
    constexpr std::array missing = {FieldUnitInfo{0, FieldUnit::kHomeAmount}};
    constexpr std::array twice = {FieldUnitInfo{0, FieldUnit::kHomeAmount},
                                  FieldUnitInfo{10, FieldUnit::kPercentOrFactor},
                                  FieldUnitInfo{0, FieldUnit::kRate}};
    constexpr std::array onText = {FieldUnitInfo{0, FieldUnit::kHomeAmount},
                                   FieldUnitInfo{6, FieldUnit::kNoAmount},
                                   FieldUnitInfo{10, FieldUnit::kPercentOrFactor}};
    // Offset 3 lies inside field A, which covers bytes 0 to 5, and is not the start of a field.
    constexpr std::array nowhere = {FieldUnitInfo{0, FieldUnit::kHomeAmount},
                                    FieldUnitInfo{10, FieldUnit::kPercentOrFactor},
                                    FieldUnitInfo{3, FieldUnit::kRate}};
    static_assert(UnitsClassifyReals(fields, good));
    static_assert(!UnitsClassifyReals(fields, missing));
    static_assert(!UnitsClassifyReals(fields, twice));
    static_assert(!UnitsClassifyReals(fields, onText));
    static_assert(!UnitsClassifyReals(fields, nowhere));
    // The conversion tests below use 26 different offsets of a position and 16 of the header. A
    // real field added to either record changes a count here and needs a case there.
    EXPECT_EQ(kPositionUnits.size(), 26u);
    EXPECT_EQ(kHeaderUnits.size(), 16u);
}

TEST(EuroRounding, CentsHalfAwayFromZeroOnTheBinaryValue) {
    struct Case {
        double x;
        double cents;
    };
    // The decision falls on the value the double holds, not on the decimal text. 0.125 is exact in
    // binary and rounds away from zero to 0.13, while 2.675 is stored slightly below the half and
    // goes down to 2.67. At 1e20 neighbouring doubles lie 16384 apart, so the value has to come
    // back untouched.
    const Case cases[] = {
        {0.125, 0.13},    // exactly halfway
        {-0.125, -0.13},  // away from zero on both sides
        {0.375, 0.38},
        {-2.625, -2.63},
        {std::nextafter(0.125, 0.0), 0.12},  // just below halfway
        {2.675, 2.67},                       // stored as 2.67499999...
        {1.005, 1.0},                        // stored as 1.00499999...
        {0.005, 0.01},                       // stored as 0.00500000000000000010...
        {-0.005, -0.01},
        {0.0049999, 0.0},
        {-0.0049999, 0.0},
        {12345.678, 12345.68},
        {511.2918811962, 511.29},
        {1e20, 1e20},  // no cents left to round
        {0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundToCent(c.x), c.cents);
    }
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign needs its own check. A negative zero
    // would be printed with a minus sign.
    EXPECT_FALSE(std::signbit(RoundToCent(-0.001)));
}

TEST(EuroRates, ReplacedCurrenciesByTheirCodes) {
    struct Case {
        const char* code;
        std::optional<double> units;
    };
    // Short codes and ISO codes give the same rate, in upper or lower case, with blanks around
    // them ignored. EUR yields no value because it is not a replaced currency, so a caller must
    // handle it separately, and D shows that the beginning of a code is not enough.
    const Case cases[] = {
        {"DM", kDm},           {"ÖS", kOes},          {"öS", kOes},       {" dem ", kDm},
        {"ATS", kOes},         {"FF", 6.55957},       {"FRF", 6.55957},   {"SP", 166.386},
        {"ESP", 166.386},      {"IL", 1936.27},       {"ITL", 1936.27},   {"HG", 2.20371},
        {"NLG", 2.20371},      {"BF", 40.3399},       {"BEF", 40.3399},   {"SFR", std::nullopt},
        {"US$", std::nullopt}, {"EUR", std::nullopt}, {"", std::nullopt}, {"D", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(UnitsPerEuro(c.code), c.units);
    }
    EXPECT_EQ(OfficialRate("DM"), kDm);
    EXPECT_EQ(OfficialRate("ÖS"), kOes);
    EXPECT_EQ(OfficialRate("SFR"), std::nullopt);
}

// The stored value of x.
double Stored(double x) {
    // The records keep six-byte reals with about 40 bits of precision, so 12.34 read back is not
    // the double 12.34. Expected values go through the same rounding, which makes exact comparison
    // possible.
    return RoundToReal48(x);
}

// One field is set per case, so a failure points to the rule of that field. What happens depends
// on the kind and the currency index: home share prices are divided, home bond prices are
// percentages and stay, and a foreign position keeps its prices and pieces while its rates are
// divided.
TEST(EuroConversion, EachFieldOfAPositionByItsUnit) {
    struct Case {
        const char* what;
        std::int16_t kind;
        std::int16_t currency;
        std::size_t offset;
        double before;
        double after;  // NaN: the stored value divided by c, not rounded
    };
    // NaN marks cases whose expected value is computed below. It equals nothing, itself included,
    // so it has to be tested with isnan.
    const double q = NAN;
    using P = Position;
    // Amounts are rounded to the cent: a nominal of 10000 DM is 5112.9188 and becomes 5112.92.
    // Share prices are not, since half a cent lost on a price would be half a Euro on 100 pieces;
    // 3.2 becomes 1.63613 and further digits. An amount of 0.01 is 0.0051 EUR and rounds back up
    // to 0.01. Currency index 99 is converted like index 0.
    const Case cases[] = {
        {"home share price", kShare, 0, P::kPurchasePriceOffset, 50, q},
        {"home share current", kShare, 0, P::kCurrentPriceOffset, 3.2, q},
        {"home share reference", kShare, 0, P::kRefPriceOffset, 45.67, q},
        {"home share high", kShare, 0, P::kHighPriceOffset, 61.5, q},
        {"home share low", kShare, 0, P::kLowPriceOffset, 40.25, q},
        {"home share stop", kShare, 0, P::kStopPriceOffset, 38, q},
        {"home share target", kShare, 0, P::kTargetPriceOffset, 70, q},
        {"home option price", kOption, 0, P::kCurrentPriceOffset, 7.5, q},
        {"home share pieces", kShare, 0, P::kNominalOffset, 100, 100},
        {"home share rate", kShare, 0, P::kPurchaseRateOffset, 1, 1},
        {"home share current rate", kShare, 0, P::kCurrentRateOffset, 1, 1},
        {"home bond nominal, to the cent", kBond, 0, P::kNominalOffset, 10000, 5112.92},
        {"home zero bond nominal, to the cent", kZeroCouponBond, 0, P::kNominalOffset, 5000,
         2556.46},
        {"home bond price in percent", kBond, 0, P::kCurrentPriceOffset, 101.5, 101.5},
        {"home bond stop in percent", kBond, 0, P::kStopPriceOffset, 95, 95},
        {"home bond rate", kBond, 0, P::kRefRateOffset, 1, 1},
        {"foreign share pieces", kShare, 1, P::kNominalOffset, 100, 100},
        {"foreign share price", kShare, 1, P::kCurrentPriceOffset, 45.67, 45.67},
        {"foreign share purchase rate", kShare, 1, P::kPurchaseRateOffset, 1.6135, q},
        {"foreign share current rate", kShare, 1, P::kCurrentRateOffset, 1.7, q},
        {"foreign share reference rate", kShare, 1, P::kRefRateOffset, 1.65, q},
        {"foreign bond nominal", kBond, 9, P::kNominalOffset, 5000, 5000},
        {"foreign bond price", kBond, 9, P::kPurchasePriceOffset, 99.5, 99.5},
        {"damaged row reads as home", kShare, 99, P::kCurrentPriceOffset, 50, q},
        {"purchase fees", kShare, 1, P::kPurchaseFeesOffset, 12.34, 6.31},
        {"negative amount", kShare, 0, P::kSaleFeesOffset, -250.5, -128.08},
        {"limit fees", kBond, 0, P::kLimitFeesOffset, 1000, 511.29},
        {"income", kShare, 1, P::kIncomeOffset, 0.01, 0.01},
        {"reference income", kShare, 0, P::kRefIncomeOffset, 99999.99, 51129.18},
        {"withholding tax", kShare, 0, P::kWithholdingTaxOffset, 8, 4.09},
        {"tax credit", kShare, 0, P::kTaxCreditOffset, 0.5, 0.26},
        {"accrued interest", kBond, 0, P::kAccruedInterestOffset, 45.67, 23.35},
        {"reference accrued interest", kBond, 9, P::kRefAccruedInterestOffset, 7.5, 3.83},
        {"interest rate", kBond, 0, P::kInterestRateOffset, 6.5, 6.5},
        {"merge mark", kShare, 0, P::kMergeMarkOffset, 1, 1},
        {"reserved", kShare, 0, P::kReserved1Offset, 4.25, 4.25},
        {"spare 1", kShare, 0, P::kSpare1Offset, 5, 5},
        {"spare 2", kShare, 0, P::kSpare2Offset, 6, 6},
        {"spare 3", kShare, 0, P::kSpare3Offset, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Position p;
        p.SetTitle("Wert");
        p.SetKind(c.kind);
        p.SetCurrencyIndex(c.currency);
        p.SetRealAt(c.offset, c.before);
        PortfolioFileContent content;
        Add(content.portfolio.positions, p);
        Add(content.transactions, p);  // a sold record converts alike
        ConvertToEuro(content, kDm);
        // The old value was rounded when the record took it and the quotient is rounded again when
        // written back, so both steps are repeated here.
        const double expected = std::isnan(c.after) ? Stored(Stored(c.before) / kDm) : c.after;
        EXPECT_EQ(content.portfolio.positions.At(0).RealAt(c.offset), Stored(expected));
        EXPECT_EQ(content.transactions.At(0).RealAt(c.offset), Stored(expected));
        EXPECT_EQ(content.portfolio.positions.At(0).Title(), "Wert");
    }
}

TEST(EuroConversion, EachFieldOfTheHeaderByItsUnit) {
    struct Case {
        std::size_t offset;
        double before;
        double after;
    };
    using H = PortfolioHeader;
    // All fourteen amounts are rounded to the cent: -250.5 becomes -128.0786 and then -128.08. The
    // two factor arrays stay as they are; with six bytes per real, +12 is the element with index 2
    // and +30 the one with index 5.
    const Case cases[] = {
        {H::kSumTaxCreditOffset, 12.34, 6.31},       {H::kSumWithholdingTaxOffset, 8, 4.09},
        {H::kSumFeesOffset, 1000, 511.29},           {H::kSumIncomeOffset, 0.5, 0.26},
        {H::kSumGainTaxableOffset, -250.5, -128.08}, {H::kSumGainTaxFreeOffset, 45.67, 23.35},
        {H::kLiquidityOffset, 99999.99, 51129.18},   {H::kCapitalOffset, 7.5, 3.83},
        {H::kMarketValueOffset, 3.2, 1.64},          {H::kGainOffset, 0.01, 0.01},
        {H::kRefMarketValueOffset, 12.34, 6.31},     {H::kRefLiquidityOffset, 8, 4.09},
        {H::kRefCapitalOffset, 1000, 511.29},        {H::kRefGainOffset, -250.5, -128.08},
        {H::kStopLossFactorOffset + 12, 0.85, 0.85}, {H::kSaleFeeFactorOffset + 30, 0.98, 0.98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        PortfolioFileContent content;
        content.portfolio.header.SetRealAt(c.offset, c.before);
        const PortfolioHeader before = content.portfolio.header;
        ConvertToEuro(content, kDm);
        const PortfolioHeader& after = content.portfolio.header;
        EXPECT_EQ(after.RealAt(c.offset), Stored(c.after));
        EXPECT_EQ(after.TradeCurrency(), "EUR");
        EXPECT_EQ(after.LastName(), before.LastName());
        EXPECT_EQ(after.SaleFeeFactor(0), before.SaleFeeFactor(0));
    }
}

// A home currency's table with every other rate at values a user might hold;
// the rows of currencies the Euro replaced at their official cross rates,
// since only then are the old figures of their positions c times the new.
CurrencyTable TableFor(const char* home, double c) {
    CurrencyTable t = CurrencyTable::Defaults();
    ArrangeForTradeCurrency(t, home);
    for (int row = 1; row < kCurrencyRows; ++row) {
        const auto units = UnitsPerEuro(t.Code(row));
        // c over the units per Euro is the cross rate: a French franc costs 1.95583 / 6.55957 =
        // 0.298164 DM. The conversion puts 1 / 6.55957 = 0.152449 in its place, which is this rate
        // divided by c; another old rate would shift the franc figures by a different factor.
        if (units) t.SetRate(row, c / *units);
    }
    t.SetCode(13, "FRF");
    t.SetRate(13, c / 6.55957);
    // For a DM home this is 1.95583 / 1.17 = 1.67165 DM, for an ÖS home 11.7609 ÖS.
    t.SetRate(1, c / 1.17);  // a dollar of 1.17 per EUR
    return t;
}

// A sale is a position whose current price, rate, date and accrued interest hold the values of the
// sale.
Position Sold(Purchase in, double salePrice, double saleRate, double fees, const char* date,
              double interestReceived) {
    Position s = Held(in);
    s.SetCurrentPrice(salePrice);
    s.SetCurrentRate(saleRate);
    s.SetSaleFees(fees);
    s.SetCurrentDate(date);
    s.SetAccruedInterest(interestReceived);
    s.SetIncome(in.fees * 3);
    return s;
}

// Every kind at home and abroad, bonds with accrued interest, sold records,
// non-zero sums and references, in the currency `home` with c units per EUR.
PortfolioFileContent PortfolioIn(const char* home, double c, const CurrencyTable& table) {
    PortfolioFileContent content;
    PortfolioHeader& h = content.portfolio.header;
    h.SetTradeCurrency(home);
    // Given in Euro and multiplied by c, so the DM and the ÖS portfolio are of equal worth and the
    // same tolerances suit both. 123.45 becomes 241.45 DM or 1698.71 ÖS.
    const double amounts[] = {123.45,  67.89,   456.78, 2345.61,  7890.12,
                              -321.09, 25000.5, 80000,  88000.01, 12345.67};
    h.SetSumTaxCredit(amounts[0] * c);
    h.SetSumWithholdingTax(amounts[1] * c);
    h.SetSumFees(amounts[2] * c);
    h.SetSumIncome(amounts[3] * c);
    h.SetSumGainTaxable(amounts[4] * c);
    h.SetSumGainTaxFree(amounts[5] * c);
    h.SetLiquidity(amounts[6] * c);
    h.SetCapital(amounts[7] * c);
    h.SetRefMarketValue(amounts[8] * c);
    // References differ from the current amounts, here by 1000.37 and below by 5000 in the old
    // currency. Equal ones would give changes of zero, which pass under every rate.
    h.SetRefLiquidity(amounts[6] * c - 1000.37);
    h.SetRefCapital(amounts[7] * c - 5000);
    h.SetRefGain(amounts[9] * c);
    h.SetRefDateText("01.06.98");

    const int row = 1;        // dollar
    const int replaced = 13;  // a user row in French francs
    const int other = 10;     // the other of DM and ÖS
    struct Entry {
        Purchase in;
        double current;
        double income;
    };
    // Home entries scale with c in their price, or for bonds in their nominal, since a bond price
    // is a percentage. Foreign entries are in their own currency and depend on c only through the
    // rate from the table. The dollar is bought 3 % above the table's rate, so that the currency
    // moves as well as the price.
    const Entry entries[] = {
        {{"Aktie", kShare, 120, 48.3 * c / 2, 1, 19.87 * c, "05.03.93", 0}, 51.7 * c / 2, 33.3},
        {{"Option", kOption, 500, 3.1 * c, 1, 9.99, "10.10.97", 0}, 2.45 * c, 0},
        {{"Anleihe", kBond, 10000 * c / 2, 101.25, 1, 25.5, "01.02.96", 0, 6.5, "15.07.95"},
         99.8,
         650.25},
        {{"Null", kZeroCouponBond, 20000, 61.4, 1, 11, "01.04.94", 0, 5.75, "01.04.94"}, 74.2, 0},
        {{"Dollar", kShare, 50, 121.5, table.Rate(row) * 1.03, 31.2, "12.12.95", row},
         133.75,
         12.4},
        {{"Franc Anl", kBond, 8000, 98.5, table.Rate(replaced), 14.4, "03.03.97", replaced, 5.5,
          "01.09.96"},
         100.1,
         0},
        {{"Nachbar", kShare, 70, 310, table.Rate(other), 7.77, "04.04.96", other}, 295, 0},
    };
    for (const Entry& e : entries) {
        Position p = Held(e.in);
        p.SetCurrentPrice(e.current);
        // Halfway between purchase and current price, so that a change since the reference date
        // exists as well as a total gain. The reference rate lies 1 % below the purchase rate for
        // the same reason.
        p.SetRefPrice((e.current + e.in.price) / 2);
        p.SetRefRate(e.in.rate * 0.99);
        p.SetIncome(e.income);
        p.SetRefIncome(e.income / 2);
        p.SetLimitFees(e.in.fees / 3);
        p.SetWithholdingTax(e.income * 0.3);
        p.SetTaxCredit(e.income * 0.36);
        p.SetAccruedInterest(p.IsBondKind() ? 123.41 : 0);
        p.SetRefAccruedInterest(p.IsBondKind() ? 98.77 : 0);
        Add(content.portfolio.positions, p);
    }
    Add(content.transactions, Sold({"Verkauf", kShare, 40, 80 * c / 2, 1, 22.2, "01.02.94", 0},
                                   95.5 * c / 2, 1, 25.45, "03.04.98", 0));
    Add(content.transactions,
        Sold({"Anl verk", kBond, 6000 * c / 2, 97.5, 1, 18, "01.02.95", 0, 7, "01.08.94"}, 102.3, 1,
             17.5, "05.05.98", 278.33));
    Add(content.transactions,
        Sold({"Dollar verk", kShare, 30, 88.5, table.Rate(row), 13, "06.06.96", row}, 95.25,
             table.Rate(row) * 1.05, 9.5, "07.07.98", 0));
    return content;
}

// Home-currency figures with the number of rounded amounts each is built from.
struct Figure {
    const char* name;
    double value;
    int roundedAmounts;  // -1: a percentage, unchanged
};

// Takes the content by value, because RecomputeTotals writes into the portfolio and the caller's
// copy must stay as it was. The figures are appended in an order that depends only on the number
// of positions and sales, so entry i before and after the conversion is the same figure.
std::vector<Figure> FiguresShown(PortfolioFileContent content, const CurrencyTable& table) {
    std::vector<Figure> out;
    const auto add = [&](const char* name, double v, int k) { out.push_back({name, v, k}); };
    Portfolio& portfolio = content.portfolio;
    // BalanceFiguresOf below reads only the header, so the totals have to be brought up to date
    // from the positions and the table first.
    RecomputeTotals(portfolio, table);
    const Valuation valuation(table, portfolio.header);
    // A home bond's nominal is a rounded amount too, in every figure built
    // from it: half a cent of nominal, times a price below 200 %.
    int homeBonds = 0;
    for (const Position& p : portfolio.positions.Items()) {
        const int nominal = p.IsBondKind() && p.CurrencyIndex() == 0 ? 1 : 0;
        homeBonds += nominal;
        // Shadows the outer add for the figures of one position: a home bond gets one more rounded
        // amount, its nominal. Percentages keep their -1, which a plain addition would turn into
        // 0, an amount with almost no tolerance.
        const auto add = [&](const char* name, double v, int k) {
            out.push_back({name, v, k < 0 ? k : k + nominal});
        };
        const PositionFigures f = FiguresOf(p, valuation);
        add("purchaseFees", f.purchaseFees, 2);
        add("purchaseCost", f.purchaseCost, 2);
        // 0 stands for a figure built from prices and rates that are divided without rounding, so
        // it must match almost to the last bit unless a home bond's nominal is in it.
        add("value", f.value, 0);
        add("saleFees", f.saleFees, 0);
        add("saleValue", f.saleValue, 0);
        add("gain", f.gain, 4);
        add("gainPercent", f.gainPercent, -1);
        add("change.accruedInterest", f.change.accruedInterest, 2);
        add("change.income", f.change.income, 2);
        add("change.gain", f.change.gain, 6);
        add("change.percent", f.change.percent, -1);
        add("report.netValue", f.report.term.netValue, 0);
        add("report.accruedInterest", f.report.term.accruedInterest, 0);
        add("report.gain", f.report.gain, 3);
        add("report.change", f.report.change, 3);
        add("report.gainPercent", f.report.gainPercent, -1);
        add("report.changePercent", f.report.changePercent, -1);
        add("analysis.purchaseValue", f.analysis.purchaseValue, 0);
        add("analysis.value", f.analysis.value, 0);
        add("analysis.saleFees", f.analysis.saleFees, 0);
        add("analysis.saleValue", f.analysis.saleValue, 0);
        add("analysis.difference", f.analysis.difference, 2);
        add("analysis.gross", f.analysis.gross, 4);
        add("income", p.Income(), 1);
        add("withholdingTax", p.WithholdingTax(), 1);
        add("taxCredit", p.TaxCredit(), 1);
    }
    const BalanceFigures b = BalanceFiguresOf(portfolio.header);
    add("capital", b.capital, 1);
    // Each home bond adds its rounded nominal to the market value. The two of PortfolioIn allow 2
    // cents here, and 3 for the depot value, which also carries the rounding of the liquidity.
    add("marketValue", b.marketValue, homeBonds);
    add("liquidity", b.liquidity, 1);
    add("depotValue", b.depotValue, 1 + homeBonds);
    add("balance gain", b.gain, 2 + homeBonds);
    add("balance gainPercent", b.gainPercent, -1);
    add("capitalChange", b.capitalChange, 2);
    add("marketValueChange", b.marketValueChange, 1 + homeBonds);
    add("liquidityChange", b.liquidityChange, 2);
    add("depotValueChange", b.depotValueChange, 3 + homeBonds);
    add("gainChange", b.gainChange, 3 + homeBonds);
    add("gainPercentChange", b.gainPercentChange, -1);
    const PortfolioHeader& h = portfolio.header;
    add("SumTaxCredit", h.SumTaxCredit(), 1);
    add("SumWithholdingTax", h.SumWithholdingTax(), 1);
    add("SumFees", h.SumFees(), 1);
    add("SumIncome", h.SumIncome(), 1);
    add("SumGainTaxable", h.SumGainTaxable(), 1);
    add("SumGainTaxFree", h.SumGainTaxFree(), 1);
    for (const Position& s : content.transactions.Items()) {
        add("SaleProceeds", SaleProceeds(s), 1);
        add("SaleProceedsWithInterest", SaleProceedsWithInterest(s), 2);
        add("SaleGain", SaleGain(s), 4);
        add("SaleGainPercent", SaleGainPercent(s), -1);
        add("SaleGainPerYear", SaleGainPerYear(s), -1);
    }
    const int sold = content.transactions.Count();
    const TransactionBalance t = TransactionBalanceOf(content.transactions);
    // These are sums over the sales, so the number of rounded amounts grows with them: with three
    // sales 6 for the purchase cost and 12 for the gain.
    add("tb purchaseCost", t.purchaseCost, 2 * sold);
    add("tb saleProceeds", t.saleProceeds, sold);
    add("tb income", t.income, sold);
    add("tb gain", t.gain, 4 * sold);
    add("tb gainPercent", t.gainPercent, -1);
    return out;
}

void ExpectFiguresDividedBy(const std::vector<Figure>& before, const std::vector<Figure>& after,
                            double c) {
    ASSERT_EQ(before.size(), after.size());
    int amounts = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << i << " " << before[i].name);
        const Figure& b = before[i];
        if (b.roundedAmounts < 0) {
            // Percentages are ratios of amounts, so c cancels out and only the effect of cent
            // rounding remains.
            EXPECT_NEAR(after[i].value, b.value, 0.005);
            continue;
        }
        const double expected = b.value / c;
        // A cent per rounded amount, and the last bits of 40-bit operands.
        const double tolerance = 0.01 * b.roundedAmounts + 1e-9 * (1 + std::fabs(expected));
        // A figure with four rounded amounts may differ by 4 cents, one with none and a value of
        // 5000 only by 0.000005.
        EXPECT_NEAR(after[i].value, expected, tolerance);
        // Only figures above 1 in size are counted, because zeros match whatever the conversion
        // did.
        if (std::fabs(b.value) > 1) ++amounts;
    }
    EXPECT_GT(amounts, 80);  // the portfolio exercises what it claims to
}

TEST(EuroConversion, EveryShownFigureIsTheOldOneDividedByC) {
    const Today today(20, 9, 1998);
    struct Case {
        const char* home;
        double c;
    };
    for (const Case& cs : {Case{"DM", kDm}, Case{"ÖS", kOes}}) {
        SCOPED_TRACE(cs.home);
        const CurrencyTable oldTable = TableFor(cs.home, cs.c);
        const PortfolioFileContent old = PortfolioIn(cs.home, cs.c, oldTable);
        ASSERT_EQ(old.portfolio.positions.Count(), 7);

        PortfolioFileContent converted = old;
        ConvertToEuro(converted, cs.c);
        CurrencyTable table = oldTable;
        // The same c as for the portfolio. The dollar goes from 1.67165 DM to 1 / 1.17 = 0.8547
        // EUR, while dollar prices and pieces stay.
        ASSERT_TRUE(ConvertCurrencyTableToEuro(table, cs.c, cs.home));
        EXPECT_EQ(converted.portfolio.header.TradeCurrency(), "EUR");
        EXPECT_EQ(converted.portfolio.positions.Count(), 7);
        EXPECT_EQ(converted.transactions.Count(), 3);
        ExpectFiguresDividedBy(FiguresShown(old, oldTable), FiguresShown(converted, table), cs.c);
    }
}

TEST(EuroConversion, EmptyPortfolio) {
    PortfolioFileContent content;
    content.portfolio.header.SetTradeCurrency("DM");
    const PortfolioHeader before = content.portfolio.header;
    ConvertToEuro(content, kDm);
    PortfolioHeader expected = before;
    expected.SetTradeCurrency("EUR");
    EXPECT_EQ(content.portfolio.header, expected);
    EXPECT_TRUE(content.portfolio.positions.Empty());
    EXPECT_TRUE(content.transactions.Empty());
    CurrencyTable table = CurrencyTable::Defaults();
    ASSERT_TRUE(ConvertCurrencyTableToEuro(table, kDm, "DM"));
    RecomputeTotals(content.portfolio, table);
    const BalanceFigures b = BalanceFiguresOf(content.portfolio.header);
    EXPECT_EQ(b.depotValue, 0);
    EXPECT_EQ(b.gain, 0);
    EXPECT_EQ(TransactionBalanceOf(content.transactions).gain, 0);
}

TEST(EuroCurrencyTable, RowsOfADmAndAnOesTable) {
    struct Row {
        int row;
        const char* code;
        double rate;
    };
    struct Case {
        const char* home;
        double c;
        std::vector<Row> rows;
    };
    const double q = NAN;  // the old rate divided by c
    // Rows of replaced currencies get the fixed rate whatever stood there before: FF becomes 1 /
    // 6.55957 = 0.152449. The others, marked q, are divided by c. Row 10 holds the neighbour
    // currency, ÖS in a DM table and DM in an ÖS table. Names and codes stay except in row 0.
    const std::vector<Case> cases = {
        {"DM",
         kDm,
         {{0, "EUR", 1},
          {1, "US$", q},
          {4, "Yen", q},
          {5, "BP", q},
          {6, "FF", 1 / 6.55957},
          {7, "SP", 1 / 166.386},
          {8, "IL", 1 / 1936.27},
          {9, "SFR", q},
          {10, "ÖS", 1 / kOes},
          {11, "HG", 1 / 2.20371},
          {12, "BF", 1 / 40.3399},
          {13, "NN", q},
          {19, "NN", q}}},
        {"ÖS", kOes, {{0, "EUR", 1}, {1, "US$", q}, {9, "SFR", q}, {10, "DM", 1 / kDm}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        CurrencyTable old = CurrencyTable::Defaults();
        ArrangeForTradeCurrency(old, c.home);
        old.SetRate(9, 7.33);  // some rate typed into a row the arrangement left alone
        CurrencyTable table = old;
        ASSERT_TRUE(ConvertCurrencyTableToEuro(table, c.c, c.home));
        EXPECT_EQ(table.Name(0), "Euro");
        for (const Row& r : c.rows) {
            SCOPED_TRACE(r.row);
            EXPECT_EQ(table.Code(r.row), r.code);
            EXPECT_EQ(table.Name(r.row), r.row == 0 ? "Euro" : old.Name(r.row));
            const double expected = std::isnan(r.rate) ? old.Rate(r.row) / c.c : r.rate;
            EXPECT_EQ(table.Rate(r.row), Stored(expected));
        }
    }
}

TEST(EuroCurrencyTable, UserRowsWithIsoCodesGetTheFixedRate) {
    CurrencyTable table = CurrencyTable::Defaults();
    // Rows a user fills are recognised by their code, in lower case too. DEM gets 1 / 1.95583 =
    // 0.511292 although the home row was the mark itself; CHF is not replaced, and 1.2 DM become
    // 0.61355 EUR.
    table.SetCode(15, "DEM");
    table.SetCode(16, "frf");
    table.SetCode(17, "CHF");
    table.SetRate(17, 1.2);
    ASSERT_TRUE(ConvertCurrencyTableToEuro(table, kDm, "DM"));
    EXPECT_EQ(table.Rate(15), Stored(1 / kDm));
    EXPECT_EQ(table.Rate(16), Stored(1 / 6.55957));
    EXPECT_EQ(table.Rate(17), Stored(Stored(1.2) / kDm));
}

TEST(EuroCurrencyTable, ASecondPortfolioLeavesAConvertedTableAlone) {
    CurrencyTable table = CurrencyTable::Defaults();
    ASSERT_TRUE(ConvertCurrencyTableToEuro(table, kDm, "DM"));
    const CurrencyTable converted = table;
    // The false return tells the caller that the table was left alone. A second division would
    // take the dollar from 0.82497 on to 0.4218. Home EUR matches row 0 and is refused all the
    // same, since there is nothing to convert.
    EXPECT_FALSE(ConvertCurrencyTableToEuro(table, kDm, "DM"));
    EXPECT_FALSE(ConvertCurrencyTableToEuro(table, kOes, "ÖS"));
    EXPECT_FALSE(ConvertCurrencyTableToEuro(table, 1.6, "EUR"));
    EXPECT_EQ(table, converted);

    // Another home currency's table is no DM table either.
    CurrencyTable oes = CurrencyTable::Defaults();
    ArrangeForTradeCurrency(oes, "ÖS");
    const CurrencyTable oesBefore = oes;
    EXPECT_FALSE(ConvertCurrencyTableToEuro(oes, kDm, "DM"));
    EXPECT_EQ(oes, oesBefore);
}

// The folder's table as a portfolio of another home currency is valued
// with: converted at the fixed rates where both have one, else left alone.
TEST(EuroCurrencyTable, MatchedToThePortfoliosHome) {
    CurrencyTable dm = CurrencyTable::Defaults();  // US$ at 1.6135 DM
    CurrencyTable oes = dm;
    ArrangeForTradeCurrency(oes, "ÖS");
    oes.SetRate(1, 11.35);
    CurrencyTable euro = dm;
    ASSERT_TRUE(ConvertCurrencyTableToEuro(euro, kDm, "DM"));
    euro.SetRate(1, 0.825);
    CurrencyTable sfr = dm;
    ArrangeForTradeCurrency(sfr, "SFR");

    struct Row {
        int row;
        const char* code;
        double rate;
    };
    struct Case {
        const char* what;
        CurrencyTable table;
        const char* home;
        TableMatch match;
        const char* name0;
        std::vector<Row> rows;
    };
    // With fixed rates on both sides a table is carried over by their ratio: 11.35 ÖS per dollar
    // times 1.95583 / 13.7603 is 1.61324 DM, and 0.825 EUR is 1.61356 DM. The row that already
    // named the new home keeps its code and gets rate 1, so DM then stands in rows 0 and 10.
    // Without a fixed rate on one side, and for an empty trade currency, nothing changes.
    const std::vector<Case> cases = {
        {"DM table, DM portfolio",
         dm,
         "DM",
         TableMatch::kSame,
         "Deutsche Mark",
         {{1, "US$", 1.6135}}},
        {"Euro table, Euro portfolio", euro, "EUR", TableMatch::kSame, "Euro", {{1, "US$", 0.825}}},
        {"DM table, Euro portfolio",
         dm,
         "EUR",
         TableMatch::kConverted,
         "Euro",
         {{0, "EUR", 1}, {1, "US$", 1.6135 / kDm}, {10, "ÖS", 1 / kOes}}},
        {"Euro table, DM portfolio",
         euro,
         "DM",
         TableMatch::kConverted,
         "Deutsche Mark",
         {{0, "DM", 1}, {1, "US$", 0.825 * kDm}, {6, "FF", kDm / 6.55957}, {10, "ÖS", kDm / kOes}}},
        {"ÖS table, DM portfolio",
         oes,
         "DM",
         TableMatch::kConverted,
         "Deutsche Mark",
         {{0, "DM", 1}, {1, "US$", 11.35 * kDm / kOes}, {10, "DM", 1}}},
        {"Euro table, ÖS portfolio",
         euro,
         "ÖS",
         TableMatch::kConverted,
         "Öst. Schilling",
         {{0, "ÖS", 1}, {1, "US$", 0.825 * kOes}, {10, "ÖS", 1}}},
        {"SFR table, Euro portfolio", sfr, "EUR", TableMatch::kNoFixedRate, "Schw. Franken", {}},
        {"Euro table, SFR portfolio", euro, "SFR", TableMatch::kNoFixedRate, "Euro", {}},
        {"DM table, SFR portfolio", dm, "SFR", TableMatch::kNoFixedRate, "Deutsche Mark", {}},
        {"a damaged trade currency", euro, "", TableMatch::kSame, "Euro", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrencyTable table = c.table;
        EXPECT_EQ(MatchTableToHome(table, c.home), c.match);
        if (c.match != TableMatch::kConverted) {
            EXPECT_EQ(table, c.table);
        }
        EXPECT_EQ(table.Name(0), c.name0);
        for (const Row& r : c.rows) {
            SCOPED_TRACE(r.row);
            EXPECT_EQ(table.Code(r.row), r.code);
            EXPECT_NEAR(table.Rate(r.row), r.rate, r.rate * 1e-11);
        }
    }
    // Towards the Euro it is the changeover's own conversion of the table.
    CurrencyTable matched = dm;
    CurrencyTable changed = dm;
    MatchTableToHome(matched, "EUR");
    ConvertCurrencyTableToEuro(changed, kDm, "DM");
    EXPECT_EQ(matched, changed);
}

TEST(EuroCurrencyTable, TradeCurrencyOfTheTablesFirstRow) {
    CurrencyTable table = CurrencyTable::Defaults();
    EXPECT_EQ(TradeCurrencyOfTable(table), "DM");
    ASSERT_TRUE(ConvertCurrencyTableToEuro(table, kDm, "DM"));
    EXPECT_EQ(TradeCurrencyOfTable(table), "EUR");
    table.SetCode(0, "Euro");
    EXPECT_EQ(TradeCurrencyOfTable(table), "EUR");
    ArrangeForTradeCurrency(table, "ÖS");
    EXPECT_EQ(TradeCurrencyOfTable(table), "ÖS");
    // An unknown code gives no value, so the caller has to decide what the home currency is.
    table.SetCode(0, "NN");
    EXPECT_EQ(TradeCurrencyOfTable(table), std::nullopt);
}

}  // namespace
}  // namespace falbrix
