/*
 * Checks the portfolio totals on small portfolios whose sums can be worked out by hand. Records
 * built by Held go into a list through Add, the header gets its booked amounts, and the functions
 * under test walk the list and write totals, references and interest back into the same Portfolio.
 * Balance figures are read from the header alone, so RecomputeTotals has to run before
 * BalanceFiguresOf. Where a bond's running interest enters a sum, a Today object fixes the day.
 */
#include "arithmetic/totals.h"

#include <gtest/gtest.h>

#include "arithmetic/valuation.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::Add;
using testing::Cents;
using testing::Held;

// Nominal 10000 at 8 % earns 800 a year. From 15.03. to 20.09. are 6 months and 5 days, or 185 of
// 360 days, hence the 411.11 expected on 20.09.93. The designated initializers must keep the order
// in which Purchase declares its members.
Position Bond(const char* title = "Bundesanleihe") {
    return Held({.title = title,
                 .kind = kBond,
                 .nominal = 10000,
                 .price = 100,
                 .interestRate = 8,
                 .interestDate = "15.03.91"});
}

// 100 x 50 less 1.5 % sale fees is 4925. With 1000 liquidity the depot is worth 5925, which is 75
// below the capital of 6000, or -1.25 %.
TEST(RecomputeTotals, MarketValueGainAndBalance) {
    Portfolio portfolio;
    Add(portfolio.positions, Held({.nominal = 100, .price = 50}));
    portfolio.header.SetLiquidity(1000);
    portfolio.header.SetCapital(6000);
    // Switched on right before the call, so the last check shows that RecomputeTotals itself
    // clears it.
    portfolio.positions.SetAddMode();
    RecomputeTotals(portfolio, CurrencyTable::Defaults());
    EXPECT_EQ(Cents(portfolio.header.MarketValue()), "4925.00");
    EXPECT_EQ(Cents(portfolio.header.Gain()), "-75.00");
    const BalanceFigures f = BalanceFiguresOf(portfolio.header);
    EXPECT_EQ(Cents(f.depotValue), "5925.00");
    EXPECT_EQ(Cents(f.gainPercent), "-1.25");
    EXPECT_FALSE(portfolio.positions.AddMode());
}

// 50 x 80318.50 x 0.985 lies between two Real48 values: only the stored
// market value is rounded; the gain and the depot value are figures of the
// unrounded sums, and a rounding of their own would move each by a cent.
TEST(RecomputeTotals, GainAndDepotValueAreNotRoundedAsIfStoredTwice) {
    // The unrounded market value is 3955686.125. Adding 3019.07 gives 3958705.195 and taking off
    // 1620.10 gives 3957085.095, both on half a cent, where the smallest shift decides which cent
    // is shown.
    Portfolio portfolio;
    Add(portfolio.positions, Held({.nominal = 50, .price = 80318.5}));
    portfolio.header.SetLiquidity(3019.07);
    portfolio.header.SetCapital(1620.10);
    RecomputeTotals(portfolio, CurrencyTable::Defaults());
    EXPECT_EQ(Cents(portfolio.header.Gain()), "3957085.09");
    EXPECT_EQ(Cents(BalanceFiguresOf(portfolio.header).depotValue), "3958705.20");
}

TEST(RecomputeTotals, BondsCountTodaysInterestNotTheStoredOne) {
    const testing::Today today(20, 9, 1993);
    Portfolio portfolio;
    Position bond = Bond();
    // If the walk took the stored field instead of working out the interest for today, the total
    // would be 411.11 too small.
    bond.SetAccruedInterest(0);
    Add(portfolio.positions, bond);
    Add(portfolio.positions, Held({.title = "BASF", .nominal = 10, .price = 200, .currency = 1}));
    RecomputeTotals(portfolio, CurrencyTable::Defaults());
    // 10000 x 100 / 100 x 0.985 + 411.11, and 10 x 200 x 1.6135 x 0.985.
    EXPECT_EQ(Cents(portfolio.header.MarketValue()), "13439.71");
    EXPECT_EQ(portfolio.positions.Current(), 1);  // the walk ends on the last position
    // The share sorts before the bond although the bond was added first, so index 1 is the bond.
    // Its field still holds 0: RecomputeTotals does not write the interest back, unlike
    // PrepareLoadedPortfolio.
    EXPECT_EQ(portfolio.positions.At(1).AccruedInterest(), 0.0);
}

TEST(RecomputeTotals, EmptyPortfolio) {
    Portfolio portfolio;
    // A stale total that must become 0 although there is no position to visit. The gain is then 0
    // + 700 - 1000.
    portfolio.header.SetMarketValue(123);
    portfolio.header.SetLiquidity(700);
    portfolio.header.SetCapital(1000);
    RecomputeTotals(portfolio, CurrencyTable::Defaults());
    EXPECT_EQ(portfolio.header.MarketValue(), 0.0);
    EXPECT_EQ(portfolio.header.Gain(), -300.0);
    EXPECT_EQ(portfolio.positions.Current(), 0);
}

TEST(BalanceFigures, ChangesAndTheGuardedPercentages) {
    struct Case {
        const char* name;
        double capital, refCapital;
        const char* gainPercent;
        const char* gainPercentChange;
    };
    // A percentage is gain over capital: 1500 / 10000 = 15 % now, 400 / 8000 = 5 % at the
    // reference, a change of 10. A capital of 0 or less yields 0 instead of a division, and the
    // change is 0 as soon as either capital is not positive.
    const Case cases[] = {
        // gain 1500 on 10000 now, 400 on 8000 then
        {"both capitals positive", 10000, 8000, "15.00", "10.00"},
        {"no capital booked", 0, 8000, "0.00", "0.00"},
        {"no save since the capital was booked", 10000, 0, "15.00", "0.00"},
        {"negative capital", -10, 8000, "0.00", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortfolioHeader h = PortfolioHeader::Defaults();
        h.SetCapital(c.capital);
        h.SetRefCapital(c.refCapital);
        h.SetMarketValue(9000);
        // Keeps the figures consistent for any capital: 9000 + (capital - 7500) - capital is the
        // gain of 1500 set next.
        h.SetLiquidity(c.capital - 7500);
        h.SetGain(1500);
        h.SetRefMarketValue(7000);
        h.SetRefLiquidity(1400);
        h.SetRefGain(400);
        const BalanceFigures f = BalanceFiguresOf(h);
        EXPECT_EQ(Cents(f.gainPercent), c.gainPercent);
        EXPECT_EQ(Cents(f.gainPercentChange), c.gainPercentChange);
        EXPECT_EQ(f.capitalChange, c.capital - c.refCapital);
        EXPECT_EQ(f.marketValueChange, 2000);
        // The depot value is liquidity plus market value, so both changes add up; in the first
        // case 2500 - 1400 + 2000 = 3100.
        EXPECT_EQ(f.depotValueChange, (c.capital - 7500 - 1400) + 2000);
        EXPECT_EQ(f.gainChange, 1100);
        EXPECT_EQ(f.refDateText, "01.01.93");
    }
}

TEST(PrepareLoadedPortfolio, StoredTotalsBecomeTheReferences) {
    const testing::Today today(20, 9, 1993);
    Portfolio portfolio;
    Add(portfolio.positions, Bond());
    Add(portfolio.positions, Held({.nominal = 100, .price = 50}));
    PortfolioHeader& h = portfolio.header;
    // Four different amounts that do not add up (300 + 100 - 200 is not 400), so the references
    // match only if they are copied from the stored totals before those are recomputed.
    h.SetLiquidity(100);
    h.SetCapital(200);
    h.SetMarketValue(300);
    h.SetGain(400);
    const std::string refDate = h.RefDateText();
    portfolio.positions.SetAddMode();

    PrepareLoadedPortfolio(portfolio, CurrencyTable::Defaults());
    EXPECT_EQ(h.RefLiquidity(), 100);
    EXPECT_EQ(h.RefCapital(), 200);
    EXPECT_EQ(h.RefMarketValue(), 300);
    EXPECT_EQ(h.RefGain(), 400);
    EXPECT_EQ(Cents(h.MarketValue()), "15186.11");  // 9850 + 411.11 + 4925
    EXPECT_EQ(Cents(h.Gain()), "15086.11");
    // Loading leaves the reference date alone; PrepareSave is what moves it to today.
    EXPECT_EQ(h.RefDateText(), refDate);
    EXPECT_EQ(Cents(portfolio.positions.At(1).AccruedInterest()), "411.11");
    EXPECT_EQ(portfolio.positions.Current(), 0);
    EXPECT_FALSE(portfolio.positions.AddMode());

    // The totals are final: balance shows them as the load left them.
    const double marketValue = h.MarketValue(), gain = h.Gain();
    RecomputeTotals(portfolio, CurrencyTable::Defaults());
    EXPECT_EQ(h.MarketValue(), marketValue);
    EXPECT_EQ(h.Gain(), gain);
}

TEST(PrepareSave, SnapshotOfTodayInEveryPosition) {
    const testing::Today today(20, 9, 1993);
    Portfolio portfolio;
    Position bond = Bond();
    // Price and currency change after Held has set the reference fields, so matching values
    // afterwards prove that PrepareSave took a new snapshot.
    bond.SetCurrentPrice(101);
    bond.SetIncome(800);
    bond.SetCurrencyIndex(1);
    Add(portfolio.positions, bond);
    Add(portfolio.positions, Held({.nominal = 100, .price = 50}));
    portfolio.header.SetLiquidity(1000);

    PrepareSave(portfolio, CurrencyTable::Defaults());
    const PortfolioHeader& h = portfolio.header;
    EXPECT_EQ(h.RefDateText(), "20.09.93");
    EXPECT_EQ(h.RefMarketValue(), h.MarketValue());
    EXPECT_EQ(h.RefLiquidity(), 1000);
    EXPECT_EQ(h.RefCapital(), h.Capital());
    EXPECT_EQ(h.RefGain(), h.Gain());
    const Position& saved = portfolio.positions.At(1);
    EXPECT_EQ(saved.RefPrice(), saved.CurrentPrice());
    EXPECT_EQ(saved.RefRate(), CurrencyTable::Defaults().Rate(1));
    EXPECT_EQ(saved.RefIncome(), 800);
    EXPECT_EQ(saved.RefDate(), "20.09.93");
    // 411.11 x 1.6135: the interest is stored already converted at today's rate.
    EXPECT_EQ(Cents(saved.RefAccruedInterest()), "663.33");
    EXPECT_EQ(portfolio.positions.At(0).RefDate(), "20.09.93");
    EXPECT_EQ(portfolio.positions.Current(), 1);
}

// Positions of equal kind and title are common (two purchases of one
// share). A walk that put every record back would move each behind its twin
// and never reach the twin; each must be updated once, in its place.
TEST(PrepareSave, EveryTwinIsUpdatedAndKeepsItsPlace) {
    const testing::Today today(20, 9, 1993);
    Portfolio portfolio;
    // The nominal tells the twins apart, and interest of 41.11 per 1000 shows whether each record
    // got its own value.
    for (double nominal : {1000.0, 2000.0, 3000.0}) {
        Position bond = Bond("Bundesanleihe");
        bond.SetNominal(nominal);
        Add(portfolio.positions, bond);
    }
    PrepareSave(portfolio, CurrencyTable::Defaults());
    // A second walk over the same twins: PrepareSave fills the reference interest,
    // PrepareLoadedPortfolio the current one.
    PrepareLoadedPortfolio(portfolio, CurrencyTable::Defaults());
    const char* interest[] = {"41.11", "82.22", "123.33"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Position& p = portfolio.positions.At(i);
        EXPECT_EQ(p.Nominal(), 1000.0 * (i + 1));
        EXPECT_EQ(p.RefDate(), "20.09.93");
        EXPECT_EQ(Cents(p.RefAccruedInterest()), interest[i]);
        EXPECT_EQ(Cents(p.AccruedInterest()), interest[i]);
    }
}

TEST(TransactionBalance, TotalsOfAllSales) {
    TransactionList sold;
    // Without sales the purchase cost is 0, and the percentage is 0 rather than a division by it.
    EXPECT_EQ(Cents(TransactionBalanceOf(sold).gainPercent), "0.00");

    // A partial sale after limit fees: the sold record counts its limit fees
    // besides the share of them in its purchase fees.
    Position share = Held({.title = "BASF", .nominal = 40, .price = 100, .fees = 10});
    share.SetLimitFees(5);
    share.SetCurrentPrice(120);
    share.SetSaleFees(10);
    share.SetIncome(20);
    // A bond's interest received is no part of the proceeds here.
    Position bond = Held({.kind = kBond, .nominal = 5000, .price = 98, .fees = 10});
    bond.SetCurrentPrice(101);
    bond.SetSaleFees(5);
    bond.SetAccruedInterest(70);
    testing::Add(sold, share);
    testing::Add(sold, bond);

    // The share costs 4015 and brings 4800 - 10 = 4790; the bond costs 4910 and brings 5050 - 5 =
    // 5045. The gain is 9835 + 20 - 8925 = 930, and its percentage is taken on the cost with fees:
    // 930 / 8925.
    const TransactionBalance b = TransactionBalanceOf(sold);
    EXPECT_EQ(Cents(b.purchaseCost), "8925.00");  // 4000 + 15 + 4900 + 10
    EXPECT_EQ(Cents(b.saleProceeds), "9835.00");  // 4790 + 5045
    EXPECT_EQ(Cents(b.income), "20.00");
    EXPECT_EQ(Cents(b.gain), "930.00");
    EXPECT_EQ(Cents(b.gainPercent), "10.42");
    EXPECT_EQ(sold.Current(), 1);
}

}  // namespace
}  // namespace falbrix
