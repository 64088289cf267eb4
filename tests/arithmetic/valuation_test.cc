/*
 * Checks the figures of a single position, held or sold, against tables of hand-worked cases. Held
 * turns a Purchase into a record, setters then change the current side, and the functions under
 * test derive value, fees, gain and percentages from it. Held positions are valued through a
 * Valuation, which brings in the currency table and the header's sale fee factors; sold records
 * carry their own price, rate and fees. Amounts are compared as text with two decimals, so
 * differences below the shown cent do not matter.
 */
#include "arithmetic/position_figures.h"

#include <gtest/gtest.h>

#include "test_positions.h"

namespace falbrix {
namespace {

using testing::Cents;
using testing::Held;
using testing::Purchase;

TEST(AccruedInterest, ThirtyThreeSixtyCount) {
    struct Case {
        const char* name;
        std::int16_t kind;
        double nominal;
        double interestRate;
        std::int16_t currency;
        const char* interestDate;
        const char* today;
        const char* expected;
    };
    // Interest is nominal x rate x days / 360 with months of 30 days. A bond counts from its last
    // yearly coupon date, so 15.03.91 to 10.03.94 is 11 months and 25 days: 800 x 355 / 360 =
    // 788.89. A zero coupon bond counts the whole term without compounding. From the 31st to the
    // 1st of May are 3 months and 1 day, 91 days. A two-digit year far below the start, 26 after
    // 98, lies in the next century, while 94 against 95 means that the term has not begun.
    const Case cases[] = {
        {"six months and five days", kBond, 10000, 8, 0, "15.03.91", "20.09.93", "411.11"},
        {"day not reached, months wrap", kBond, 10000, 8, 0, "15.03.91", "10.03.94", "788.89"},
        {"on the coupon date", kBond, 10000, 8, 0, "15.03.91", "15.03.94", "0.00"},
        {"zero coupon over three years", kZeroCouponBond, 1000, 6, 0, "01.07.90", "01.07.93",
         "180.00"},
        // 60 days, not 90: the 30th does not complete a month begun on the 31st.
        {"from the 31st to the 30th", kBond, 10000, 8, 0, "31.01.93", "30.04.93", "133.33"},
        {"from the 31st to the 1st", kBond, 10000, 8, 0, "31.01.93", "01.05.93", "202.22"},
        {"foreign currency at today's rate", kBond, 10000, 8, 1, "15.03.91", "20.09.93", "663.33"},
        // 28 years and 5 months and 15 days: 10245 days.
        {"zero coupon across the century", kZeroCouponBond, 1000, 6, 0, "01.07.98", "16.12.26",
         "1707.50"},
        {"coupon across the century", kBond, 10000, 8, 0, "15.03.99", "10.03.01", "788.89"},
        {"term not yet begun", kZeroCouponBond, 1000, 6, 0, "01.07.95", "01.01.94", "0.00"},
        {"share", kShare, 10000, 8, 0, "15.03.91", "20.09.93", "0.00"},
        {"option", kOption, 10000, 8, 0, "15.03.91", "20.09.93", "0.00"},
    };
    const CurrencyTable table = CurrencyTable::Defaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Position p = Held({.kind = c.kind,
                                 .nominal = c.nominal,
                                 .currency = c.currency,
                                 .interestRate = c.interestRate,
                                 .interestDate = c.interestDate});
        // Rate and day are passed in, so no clock has to be fixed here. Index 0 converts at 1,
        // index 1 at 1.6135, which turns 411.11 into 663.33.
        const double value = AccruedInterestOn(p, table.Rate(c.currency), ParseDateText(c.today));
        EXPECT_EQ(Cents(value), c.expected);
    }
}

TEST(AccruedInterest, TodayComesFromTheProgramClock) {
    // Must stay in scope until the interest has been read, because AccruedInterestToday takes its
    // day from the clock and not from an argument.
    const testing::Today today(20, 9, 1993);
    const CurrencyTable table = CurrencyTable::Defaults();
    const PortfolioHeader header = PortfolioHeader::Defaults();
    const Position bond =
        Held({.kind = kBond, .nominal = 10000, .interestRate = 8, .interestDate = "15.03.91"});
    EXPECT_EQ(Cents(Valuation(table, header).AccruedInterestToday(bond)), "411.11");
}

TEST(PositionFigures, SharesBondsAndOptions) {
    struct Case {
        const char* name;
        Purchase purchase;
        double currentPrice;
        double limitFees;
        double income;
        double accruedInterest;
        const char* purchaseValue;
        const char* purchaseCost;
        const char* value;
        const char* saleFees;
        const char* saleValue;
        const char* gain;
        const char* gainPercent;
    };
    // Gain is sale value plus income, plus accrued interest for a bond, less purchase cost. For
    // the bond: 10100 less 1.5 % is 9948.50; + 800 + 50 - 9862.50 = 936, and 936 / 9862.50 = 9.49
    // %. The percentage rests on the cost with fees, and a cost of 0 gives 0. The dollar share was
    // bought at its own rate of 1.5 but is valued at the table's 1.6135, so it shows a gain at an
    // unchanged price.
    const Case cases[] = {
        // A share's gain has no interest term even with a value in the field.
        {"share",
         {.nominal = 100, .price = 50, .fees = 10},
         60,
         2.5,
         5,
         99,
         "5000.00",
         "5012.50",
         "6000.00",
         "90.00",
         "5910.00",
         "902.50",
         "18.00"},
        {"share in US dollars",
         {.nominal = 10, .price = 100, .rate = 1.5, .currency = 1},
         100,
         0,
         0,
         0,
         "1500.00",
         "1500.00",
         "1613.50",
         "24.20",
         "1589.30",
         "89.30",
         "5.95"},
        {"bond in percent",
         {.kind = kBond, .nominal = 10000, .price = 98.5, .fees = 12.5},
         101,
         0,
         800,
         50,
         "9850.00",
         "9862.50",
         "10100.00",
         "151.50",
         "9948.50",
         "936.00",
         "9.49"},
        {"option per piece",
         {.kind = kOption, .nominal = 10, .price = 5},
         7,
         0,
         0,
         3,
         "50.00",
         "50.00",
         "70.00",
         "1.05",
         "68.95",
         "18.95",
         "37.90"},
        {"bought for nothing",
         {.nominal = 10, .price = 0},
         5,
         0,
         0,
         0,
         "0.00",
         "0.00",
         "50.00",
         "0.75",
         "49.25",
         "49.25",
         "0.00"},
    };
    const CurrencyTable table = CurrencyTable::Defaults();
    const PortfolioHeader header = PortfolioHeader::Defaults();
    const Valuation v(table, header);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position p = Held(c.purchase);
        // These setters have to follow Held, which makes the current values equal to the purchase
        // values.
        p.SetCurrentPrice(c.currentPrice);
        p.SetLimitFees(c.limitFees);
        p.SetIncome(c.income);
        p.SetAccruedInterest(c.accruedInterest);
        EXPECT_EQ(Cents(PurchaseValue(p)), c.purchaseValue);
        // The cost adds purchase and limit fees to the plain value: 5000 + 10 + 2.50 = 5012.50 for
        // the first share.
        EXPECT_EQ(Cents(PurchaseCost(p)), c.purchaseCost);
        const PositionFigures f = FiguresOf(p, v);
        EXPECT_EQ(Cents(f.purchaseCost), c.purchaseCost);
        EXPECT_EQ(Cents(f.value), c.value);
        EXPECT_EQ(Cents(f.saleFees), c.saleFees);
        EXPECT_EQ(Cents(f.saleValue), c.saleValue);
        EXPECT_EQ(Cents(f.gain), c.gain);
        EXPECT_EQ(Cents(f.gainPercent), c.gainPercent);
    }
}

TEST(PositionFigures, ChangesAgainstTheStoredReferenceRate) {
    const CurrencyTable table = CurrencyTable::Defaults();
    const PortfolioHeader header = PortfolioHeader::Defaults();
    const Valuation v(table, header);
    Position bond = Held({.kind = kBond, .nominal = 1000, .price = 100, .currency = 1});
    // Held has set the reference to the purchase values. Changing price, rate, income and interest
    // separately makes each of them count in the result.
    bond.SetRefPrice(90);
    bond.SetRefRate(2.0);
    bond.SetRefIncome(10);
    bond.SetRefAccruedInterest(5);
    bond.SetAccruedInterest(500);  // not part of the reference gain
    // At the reference: 1000 x 90 / 100 x 2 = 1800, less 1.5 % = 1773;
    // + 10 + 5 - 1000 = 788 (78.80 %). Today: 1000 x 1.6135 = 1613.50, less
    // 1.5 % = 1589.30; + 0 + 500 - 1000 = 1089.30 (108.93 %).
    const PositionFigures f = FiguresOf(bond, v);
    EXPECT_EQ(Cents(f.change.gain), "301.30");
    // Both percentages use the same purchase cost of 1000, so the change is 108.93 - 78.80.
    EXPECT_EQ(Cents(f.change.percent), "30.13");
    // The table's rate less the stored one: 1.6135 - 2.0 = -0.3865.
    EXPECT_EQ(Cents(f.change.rate), "-0.39");
    EXPECT_EQ(Cents(f.change.accruedInterest), "495.00");
}

TEST(PositionFigures, SaleFeesFollowTheFactorOfTheKind) {
    const CurrencyTable table = CurrencyTable::Defaults();
    PortfolioHeader header = PortfolioHeader::Defaults();
    // Set before the Valuation is built, so the result does not depend on whether it copies the
    // header. With 0.99 the bond loses 1 % of 1000, while the share keeps the default 0.985 and
    // loses 15.
    header.SetSaleFeeFactor(kBond, 0.99);
    const Valuation v(table, header);
    const Position share = Held({.nominal = 10, .price = 100});
    const Position bond = Held({.kind = kBond, .nominal = 1000, .price = 100});
    EXPECT_EQ(Cents(FiguresOf(share, v).saleFees), "15.00");
    EXPECT_EQ(Cents(FiguresOf(bond, v).saleFees), "10.00");
}

TEST(SoldRecordValues, ProceedsGainAndGainPerYear) {
    struct Case {
        const char* name;
        Purchase purchase;
        double salePrice;
        double saleRate;
        double saleFees;
        double interestReceived;
        double income;
        const char* saleDate;
        const char* proceeds;
        const char* withInterest;
        const char* gain;
        const char* gainPercent;
        const char* gainPerYear;
    };
    // The gain per year scales the percentage to 360 days: 800 / 4010 = 19.95 % over 180 days
    // becomes 39.90 %. A sale on the purchase day spans 0 days and gives 0 instead of a division.
    // A purchase cost of 0 makes both percentages 0, although the gain itself is still 100.
    const Case cases[] = {
        {"share after half a year",
         {.nominal = 40, .price = 100, .fees = 10, .date = "15.01.93"},
         120,
         1.0,
         10,
         0,
         20,
         "15.07.93",
         "4790.00",
         "4790.00",
         "800.00",
         "19.95",
         "39.90"},
        // The interest received goes to the liquidity but is no part of the gain.
        {"bond with interest received",
         {.kind = kBond, .nominal = 5000, .price = 98, .fees = 10, .date = "15.01.93"},
         101,
         1.0,
         5,
         70,
         0,
         "15.01.94",
         "5045.00",
         "5115.00",
         "135.00",
         "2.75",
         "2.75"},
        {"sold on the purchase day",
         {.nominal = 10, .price = 100, .date = "15.01.93"},
         110,
         1.0,
         0,
         0,
         0,
         "15.01.93",
         "1100.00",
         "1100.00",
         "100.00",
         "10.00",
         "0.00"},
        {"bought for nothing",
         {.nominal = 10, .price = 0, .date = "15.01.93"},
         10,
         1.0,
         0,
         0,
         0,
         "15.02.93",
         "100.00",
         "100.00",
         "100.00",
         "0.00",
         "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position t = Held(c.purchase);
        // A sold record keeps the sale in its current fields: price, rate and date of the sale,
        // with the interest received in the field for accrued interest.
        t.SetCurrentPrice(c.salePrice);
        t.SetCurrentRate(c.saleRate);
        t.SetSaleFees(c.saleFees);
        t.SetAccruedInterest(c.interestReceived);
        t.SetIncome(c.income);
        t.SetCurrentDate(c.saleDate);
        EXPECT_EQ(Cents(SaleProceeds(t)), c.proceeds);
        EXPECT_EQ(Cents(SaleProceedsWithInterest(t)), c.withInterest);
        // Unlike the gain of a held bond, this one leaves the interest out: 5045 - 4910 = 135, not
        // 205.
        EXPECT_EQ(Cents(SaleGain(t)), c.gain);
        EXPECT_EQ(Cents(SaleGainPercent(t)), c.gainPercent);
        EXPECT_EQ(Cents(SaleGainPerYear(t)), c.gainPerYear);
    }
}

TEST(Markers, StopBelowAndTargetAbove) {
    struct Case {
        double current, stop, target;
        bool below, above;
    };
    // Both comparisons are strict. A stop price of 0 needs no special case, since a positive price
    // is not below it.
    const Case cases[] = {
        {100, 89, 120, false, false},
        {88.99, 89, 120, true, false},
        {89, 89, 89, false, false},  // equal is neither
        {121, 89, 120, false, true},
        {5, 0, 0, false, true},  // no target set: any positive price is above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Position p;
        p.SetCurrentPrice(c.current);
        p.SetStopPrice(c.stop);
        p.SetTargetPrice(c.target);
        EXPECT_EQ(BelowStopPrice(p), c.below);
        EXPECT_EQ(AboveTargetPrice(p), c.above);
    }
}

}  // namespace
}  // namespace falbrix
