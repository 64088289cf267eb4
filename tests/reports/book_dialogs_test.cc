// BILANZ, SUMMEN and TBILANZ: the book of the portfolio on screen, opened by
// the main window's buttons 20 and 29 and the transactions view's button 20.
#include "arithmetic/bookings.h"
#include "dialogs/dialog_fixture.h"
#include "reports/balance_dialog.h"
#include "reports/sums_dialog.h"
#include "reports/transaction_balance_dialog.h"
#include "reports/transactions_view.h"

namespace falbrix::testing {
namespace {

using platform::Window;
using reports::BalanceDialog;
using reports::SumsDialog;
using reports::TransactionBalanceDialog;

// One share of 100 pieces at 50, liquidity 1000, capital 6000; the file was
// saved with a market value of 4000 and a gain of -1000.
PortfolioFileContent Booked() {
    PortfolioFileContent c = Holding({Share("Siemens", 100, 50)});
    PortfolioHeader& h = c.portfolio.header;
    h.SetLiquidity(1000);
    h.SetCapital(6000);
    h.SetMarketValue(4000);
    h.SetGain(-1000);
    h.SetRefDateText("30.06.93");
    return c;
}

TEST_F(DialogTest, TheBalanceRecomputesAndShowsEveryFigureWithItsChange) {
    StartWith(Booked()).Press(20);
    host_.ExpectDialog("BILANZ")
        .Check(Shows(BalanceDialog::kToday, "16.12.26"))
        .Check(Shows(BalanceDialog::kCapital, "6000.00 DM"))
        .Check(Shows(BalanceDialog::kMarketValue, "4925.00 DM"))
        .Check(Shows(BalanceDialog::kLiquidity, "1000.00 DM"))
        .Check(Shows(BalanceDialog::kDepotValue, "5925.00 DM"))
        .Check(Shows(BalanceDialog::kGain, "-75.00 DM"))
        .Check(Shows(BalanceDialog::kGainPercent, "-1.25 % "))
        // Against the totals of the last save, read at the load.
        .Check(Shows(BalanceDialog::kRefDate, "30.06.93"))
        .Check(Shows(BalanceDialog::kCapitalChange, "0.00 DM"))
        .Check(Shows(BalanceDialog::kMarketValueChange, "925.00 DM"))
        .Check(Shows(BalanceDialog::kLiquidityChange, "0.00 DM"))
        .Check(Shows(BalanceDialog::kDepotValueChange, "925.00 DM"))
        .Check(Shows(BalanceDialog::kGainChange, "925.00 DM"))
        .Check(Shows(BalanceDialog::kGainPercentChange, "15.42 % "))  // -1.25 - (-16.67)
        .Press(1);
    RunIt();
    EXPECT_EQ(Cents(header().MarketValue()), "4925.00");  // stored as it opened
    EXPECT_EQ(Cents(header().Gain()), "-75.00");
    EXPECT_FALSE(window().Modified());
}

// A purchase in US-Dollar and its deletion leave a remainder far below a
// cent in the liquidity: the balance shows it as zero, without a minus.
TEST_F(DialogTest, ABookingAndItsExactReversalShowNoMinusZero) {
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent c = Holding({});
    Position p = Share("Boeing", 37, 41.37);
    p.SetCurrencyIndex(1);
    p.SetPurchaseRate(currencies.Rate(1));
    p.SetPurchaseFees(17.33);
    BookPurchase(p, c.portfolio.header, currencies);
    c.portfolio.positions.SetAddMode();
    c.portfolio.positions.Put(p, true);
    Position first;
    ASSERT_TRUE(c.portfolio.positions.First(first));
    BookPositionDeletion(c.portfolio);
    ASSERT_TRUE(c.portfolio.positions.Empty());
    const double rest = c.portfolio.header.Liquidity();
    ASSERT_LT(rest, 0.0);  // the remainder this is about
    ASSERT_GT(rest, -0.005);

    StartWith(c).Press(20);
    host_.ExpectDialog("BILANZ")
        .Check(Shows(BalanceDialog::kLiquidity, "0.00 DM"))
        .Check(Shows(BalanceDialog::kDepotValue, "0.00 DM"))
        .Check(Shows(BalanceDialog::kGain, "0.00 DM"))
        .Check(Shows(BalanceDialog::kLiquidityChange, "0.00 DM"))
        .Press(1);
    RunIt();
}

// The percentages need a positive capital, the change also a positive one
// at the reference date.
TEST_F(DialogTest, TheBalancesPercentagesWithoutCapital) {
    struct Case {
        const char* what;
        double capital, refCapital;
        const char* gainPercent;
        const char* change;
    };
    const Case cases[] = {
        {"no capital", 0, 0, "0.00 % ", "0.00 % "},
        {"capital booked since the save", 6000, 0, "-1.25 % ", "0.00 % "},
        {"a negative capital", -6000, -6000, "0.00 % ", "0.00 % "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Portfolio portfolio = Booked().portfolio;
        portfolio.header.SetCapital(c.capital);
        portfolio.header.SetRefCapital(c.refCapital);
        const CurrencyTable currencies = CurrencyTable::Defaults();
        BalanceDialog dialog(host_, nullptr, portfolio, currencies);
        host_.ExpectDialog("BILANZ")
            .Check(Shows(BalanceDialog::kGainPercent, c.gainPercent))
            .Check(Shows(BalanceDialog::kGainPercentChange, c.change))
            .Press(1);
        host_.RunModal(dialog);
        host_.Verify();
    }
}

TEST_F(DialogTest, TheSumsShowTheSixRunningSums) {
    PortfolioFileContent c = Booked();
    PortfolioHeader& h = c.portfolio.header;
    h.SetTradeCurrency("SFR");
    h.SetSumTaxCredit(56.25);
    h.SetSumWithholdingTax(25);
    h.SetSumFees(1234.5);
    h.SetSumIncome(150);
    h.SetSumGainTaxable(-80.004);
    h.SetSumGainTaxFree(780);
    StartWith(c).Press(29);
    host_.ExpectDialog("SUMMEN")
        .Check(Shows(SumsDialog::kTaxCredit, "56.25 SFR"))
        .Check(Shows(SumsDialog::kWithholdingTax, "25.00 SFR"))
        .Check(Shows(SumsDialog::kFees, "1234.50 SFR"))
        .Check(Shows(SumsDialog::kIncome, "150.00 SFR"))
        .Check(Shows(SumsDialog::kGainTaxable, "-80.00 SFR"))
        .Check(Shows(SumsDialog::kGainTaxFree, "780.00 SFR"))
        .Press(1);
    RunIt();
}

// 40 of 100 BASF sold after limit fees were booked: the sold record carries
// its share of fees and limit fees in its purchase fees (10) and the limit
// fees in full besides (5), and the balance counts both. A bond's interest
// received at its sale is not in the proceeds.
TEST_F(DialogTest, TheTransactionBalanceOfAllSales) {
    PortfolioFileContent c = Holding({Share("BASF", 100, 100)});
    Position p = c.portfolio.positions.At(0);
    p.SetPurchaseFees(20);
    p.SetLimitFees(5);
    p.SetIncome(50);
    c.portfolio.positions.MutableAt(0) = p;
    Position s = p;
    s.SetNominal(40);
    s.SetCurrentPrice(120);
    s.SetCurrentRate(1);
    s.SetSaleFees(10);
    s.SetCurrentDate("05.09.93");
    Position cursor;
    c.portfolio.positions.First(cursor);
    ASSERT_TRUE(BookSale(s, p, c, CurrencyTable::Defaults()));
    ASSERT_EQ(Cents(s.Income()), "20.00");
    ASSERT_EQ(Cents(s.PurchaseFees()), "10.00");
    ASSERT_EQ(Cents(s.LimitFees()), "5.00");

    Position bond = Share("Bund", 5000, 98.5);
    bond.SetKind(kBond);
    bond.SetPurchaseFees(12.5);
    bond.SetCurrentPrice(101);
    bond.SetCurrentRate(1);
    bond.SetSaleFees(15);
    bond.SetAccruedInterest(87.5);
    c.transactions.SetAddMode();
    c.transactions.Put(bond, true);

    StartWith(c).Menu(401);
    host_.ExpectDialog("DISPLAY2").Select(reports::TransactionsView::kList, 1).Press(20).Press(1);
    host_.ExpectDialog("TBILANZ")
        .Check(Shows(TransactionBalanceDialog::kPurchaseCost, "8952.50 DM"))  // 4015 + 4937.50
        .Check(Shows(TransactionBalanceDialog::kSaleProceeds, "9825.00 DM"))  // 4790 + 5035
        .Check(Shows(TransactionBalanceDialog::kIncome, "20.00 DM"))
        .Check(Shows(TransactionBalanceDialog::kGain, "892.50 DM"))
        .Check(Shows(TransactionBalanceDialog::kGainPercent, "9.97 %"))
        .Press(1);
    RunIt();
    EXPECT_FALSE(window().Modified());
}

TEST_F(DialogTest, TheTransactionBalanceOfNoSales) {
    StartWith(Booked()).Menu(401);
    host_.ExpectDialog("DISPLAY2").Press(20).Press(33).Press(1);
    host_.ExpectDialog("TBILANZ")
        .Check([](Window& w) {
            for (int id = TransactionBalanceDialog::kPurchaseCost;
                 id < TransactionBalanceDialog::kGainPercent; ++id)
                EXPECT_EQ(w.Text(id), "0.00 DM") << id;
        })
        .Check(Shows(TransactionBalanceDialog::kGainPercent, "0.00 %"))
        .Press(1);
    RunIt();  // undo on an empty list asks nothing
}

}  // namespace
}  // namespace falbrix::testing
