/*
 * Checks the year-end reset, which starts a new year by making the present depot value the new
 * capital and setting the running sums to 0. Booked supplies a portfolio in which those sums are
 * filled, and the tests look at what the reset clears, what it keeps, and how the balance and a
 * later deletion behave on the result. The capital comes from market value plus liquidity, so
 * prices, rates and the fixed day all feed into it.
 */
#include "arithmetic/year_end.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "arithmetic/bookings.h"
#include "arithmetic/totals.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::Add;
using testing::Cents;
using testing::Held;

// A portfolio with every sum booked and two shares that received dividends.
Portfolio Booked(double liquidity) {
    // The shares are worth 25 x 100 + 25 x 100 + 50 x 100 = 10000 before sale fees. Two equal BASF
    // records make sure that the walk also reaches twins.
    Portfolio portfolio;
    PortfolioHeader& h = portfolio.header;
    h.SetSumTaxCredit(56.25);
    h.SetSumWithholdingTax(25);
    h.SetSumFees(97.5);
    h.SetSumIncome(150);
    h.SetSumGainTaxable(10);
    h.SetSumGainTaxFree(20);
    h.SetLiquidity(liquidity);
    h.SetCapital(20000);
    h.SetRefCapital(15000);
    h.SetRefMarketValue(9000);
    h.SetRefDateText("30.06.93");
    const std::pair<const char*, double> holdings[] = {{"BASF", 25}, {"BASF", 25}, {"Siemens", 50}};
    for (const auto& [title, nominal] : holdings) {
        Position p = Held({.title = title, .nominal = nominal, .price = 100});
        p.SetIncome(150);
        p.SetTaxCredit(56.25);
        p.SetWithholdingTax(25);
        Add(portfolio.positions, p);
    }
    return portfolio;
}

TEST(YearEnd, OverdrawnLiquidity) {
    Portfolio portfolio = Booked(-500);
    // Whole numbers are stored exactly, so 10000 - 500 = 9500 can be compared without rounding.
    portfolio.header.SetSaleFeeFactor(kShare, 1.0);  // a market value of exactly 10000
    const CurrencyTable table = CurrencyTable::Defaults();
    YearEndReset(portfolio, table);

    const PortfolioHeader& h = portfolio.header;
    EXPECT_EQ(h.Capital(), 9500);
    EXPECT_EQ(h.RefCapital(), 9500);
    // The message pads the amount on the left, so the run of spaces belongs to the expected text.
    EXPECT_EQ(YearEndDoneMessage(h.Capital()),
              "Die Auswertung ist durchgeführt. Alle laufenden Summen wurden zurückgesetzt. "
              "Der Wert für das eingesetzte Kapital lautet nun:    9500.00");
    EXPECT_EQ(h.Gain(), 0);
    for (double sum : {h.SumTaxCredit(), h.SumWithholdingTax(), h.SumFees(), h.SumIncome(),
                       h.SumGainTaxable(), h.SumGainTaxFree()})
        EXPECT_EQ(sum, 0);
    // Liquidity and the other references survive; of the reference values checked here, just the
    // capital follows the reset.
    EXPECT_EQ(h.Liquidity(), -500);
    EXPECT_EQ(h.RefMarketValue(), 9000);
    EXPECT_EQ(h.RefDateText(), "30.06.93");
    for (const Position& p : portfolio.positions.Items()) {
        EXPECT_EQ(p.TaxCredit(), 0);
        EXPECT_EQ(p.WithholdingTax(), 0);
        // The tax fields of a position are cleared, but its income stays, because it still counts
        // in the gain of that position.
        EXPECT_EQ(p.Income(), 150);
    }
    EXPECT_EQ(portfolio.positions.Current(), 2);
}

// With amounts that a stored number cannot add up exactly, the capital set
// to the depot value leaves a remainder of the capital's rounding: it shows
// as a gain of 0.00, never -0.00, and the depot value as the capital.
TEST(YearEnd, BalanceAfterwardsShowsNoGain) {
    const testing::Today today(16, 12, 1993);
    const CurrencyTable table = CurrencyTable::Defaults();
    // Fractions with no exact binary form, positive and negative, so that the rounding remainder
    // is tried with different amounts.
    const double liquidities[] = {1234.567, -987.654321, 0.1, 31415.9265, -0.3};
    for (double liquidity : liquidities) {
        SCOPED_TRACE(liquidity);
        Portfolio portfolio = Booked(liquidity);
        // A foreign currency and an accruing bond add further uneven terms to the depot value; the
        // bond is also why the day is fixed.
        Position odd = Held({.title = "Yen", .nominal = 37, .price = 12.3456, .currency = 4});
        Add(portfolio.positions, odd);
        Add(portfolio.positions, Held({.title = "Anleihe",
                                       .kind = kBond,
                                       .nominal = 3333,
                                       .price = 99.77,
                                       .interestRate = 7.25,
                                       .interestDate = "17.02.91"}));
        YearEndReset(portfolio, table);
        RecomputeTotals(portfolio, table);  // as the balance does when it opens
        const BalanceFigures f = BalanceFiguresOf(portfolio.header);
        EXPECT_EQ(Cents(f.gain), "0.00");
        EXPECT_EQ(Cents(f.gainPercent), "0.00");
        EXPECT_EQ(Cents(f.depotValue), Cents(f.capital));
        // The text would hide a remainder of almost half a cent, so the number itself is held to a
        // much tighter limit.
        EXPECT_LT(std::fabs(f.gain), 1e-6);
        EXPECT_EQ(f.capitalChange, 0);
    }
}

TEST(YearEnd, TwiceIsOnce) {
    const testing::Today today(16, 12, 1993);
    const CurrencyTable table = CurrencyTable::Defaults();
    // The new capital is derived from market value and liquidity, not from the old capital, so a
    // second reset finds nothing left to change. The comparison covers the whole portfolio.
    Portfolio once = Booked(777.77);
    YearEndReset(once, table);
    Portfolio twice = once;
    YearEndReset(twice, table);
    EXPECT_TRUE(once == twice);
}

TEST(YearEnd, IncomeStaysSoADeletionDrivesTheIncomeSumNegative) {
    Portfolio portfolio = Booked(0);
    YearEndReset(portfolio, CurrencyTable::Defaults());
    Position first;
    // BookPositionDeletion gets no position as an argument; First makes the first record the
    // list's current one.
    portfolio.positions.First(first);
    BookPositionDeletion(portfolio);
    // The sum starts at 0 after the reset and the deletion takes off the 150 still held in the
    // position. The tax credit was cleared in both places, so it stays 0.
    EXPECT_EQ(portfolio.header.SumIncome(), -150);
    EXPECT_EQ(portfolio.header.SumTaxCredit(), 0);
}

}  // namespace
}  // namespace falbrix
