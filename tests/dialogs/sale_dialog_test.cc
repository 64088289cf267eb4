// VERKAUF and VAUSW: selling through command 202 and the sale balance.
#include "dialogs/sale_dialog.h"

#include "dialog_fixture.h"
#include "dialogs/sale_balance_dialog.h"

namespace falbrix::testing {
namespace {

using namespace dialogs::sale;
using Balance = dialogs::SaleBalanceDialog;
using platform::Answer;
using platform::DialogScript;
using platform::Window;

// Asked as soon as OK is pressed, before any field is read, so in the tests below this box comes
// ahead of the input errors.
const platform::MessageSpec kConfirm = Question("Alle Eingaben korrekt ?", "Verkauf bestätigen");
const platform::MessageSpec kZeroSold = Stop(
    "Achtung, Die Anzahl der Verkauften Stücke wurde mit 0 angegeben !!!  Bitte Korrigieren Sie!",
    "Eingabefehler");
// The same box serves two places: leaving the nominal field with too large a number, and OK.
const platform::MessageSpec kTooMany =
    Exclamation("Sie können nicht mehr Stücke verkaufen, als Sie im Bestand haben.",
                "Nominalwert falsch eingegeben !");

// BASF, 100 pieces bought 15.01.93 at 100 with fees of 20, income 50 and
// limit fees 5, between two other shares.
PortfolioFileContent ThreeWithBasf(double nominal = 100) {
    Position basf = Share("BASF", nominal, 100);
    basf.SetPurchaseDate("15.01.93");
    basf.SetPurchaseFees(20);
    basf.SetIncome(50);
    basf.SetLimitFees(5);
    // Differs from its two-decimal display, 12.35, so a test can tell whether a sale used the
    // shown text or the stored price.
    basf.SetCurrentPrice(12.3456);
    return Holding({Share("Allianz", 5, 1), basf, Share("Zeiss", 5, 1)});
}

// The nominal last: leaving it runs the holding check, which an empty or
// too large number fails (OK is reached without a leaving test).
DialogScript& TypeSale(DialogScript& d, const char* nominal, const char* price, const char* fees,
                       const char* date) {
    return d.Type(kPrice, price).Type(kFees, fees).Type(kDate, date).Type(kNominal, nominal);
}

// Selling 40 of 100 pieces takes 40 % of the purchase costs: 4000 + 0.4 x (20 + 5) = 4010.
// Proceeds are 40 x 120 - 10 = 4790, and the income share is 0.4 x 50 = 20. The gain is 4790 -
// 4010 + 20 = 800, which is 19.95 % of 4010, doubled for the year because 180 days are half of
// 360.
TEST_F(DialogTest, APartialSaleAndItsBalance) {
    StartWith(ThreeWithBasf()).Select(shell::id::kList, 1).Press(24);
    // The fees are the one field of these that starts empty; the interest fields are hidden for a
    // share.
    DialogScript& sale = host_.ExpectDialog("VERKAUF")
                             .Check(Shows(kTitle, "BASF"))
                             .Check(Shows(kCurrency, "Deutsche Mark"))
                             .Check(Shows(kRate, "1.0000"))
                             .Check(Shows(kPrice, "12.35"))
                             .Check(Shows(kNominal, "100"))
                             .Check(Shows(kFees, ""))
                             .Check(Shows(kDate, "16.12.26"))
                             .Check(IsVisible(kInterest, false))
                             .Check(IsVisible(kInterestLabel, false));
    TypeSale(sale, "40", "120", "10", "15.07.93").Press(1);
    host_.ExpectMessage(kConfirm, Answer::Yes);
    host_.ExpectDialog("VAUSW")
        .Check(Shows(Balance::kOutlay, "4010.00 DM"))  // 40 x 100 + 40 % of fees and limit fees
        .Check(Shows(Balance::kProceeds, "4790.00 DM"))
        .Check(Shows(Balance::kIncome, "20.00 DM"))
        .Check(Shows(Balance::kGain, "800.00 DM"))
        .Check(Shows(Balance::kGainPercent, "19.95 % "))
        .Check(Shows(Balance::kGainPerYear, "39.90 %"))  // 180 days
        .Check(Shows(Balance::kSpeculative, "Nein"))
        .Press(1);
    RunIt();

    ASSERT_EQ(positions().Count(), 3);
    EXPECT_EQ(positions().At(1).Nominal(), 60);
    ASSERT_EQ(state().data.content.transactions.Count(), 1);
    EXPECT_EQ(state().data.content.transactions.At(0).CurrentDate(), "15.07.93");
    // Only the proceeds reach the liquidity. The income share of 20 appears in the balance dialog
    // but is not credited again here.
    EXPECT_EQ(Cents(header().Liquidity()), "4790.00");
    // Just the 10 typed for this sale; the purchase fees are part of the outlay instead.
    EXPECT_EQ(Cents(header().SumFees()), "10.00");
    EXPECT_EQ(Cents(header().SumGainTaxFree()), "780.00");  // N - C, the income not in it
    EXPECT_EQ(header().SumGainTaxable(), 0);
    EXPECT_TRUE(window().Modified());
}

TEST_F(DialogTest, ACompleteSaleAtThePrefilledPrice) {
    // This check is queued behind the sale, so it sees the list after the sold line has gone.
    StartWith(ThreeWithBasf()).Select(shell::id::kList, 1).Press(24).Check([](Window& w) {
        EXPECT_EQ(w.Lines(shell::id::kList).size(), 2u);
    });
    // Price, nominal and date keep their prefilled text. The fees must be typed, since an empty
    // field is a number error.
    host_.ExpectDialog("VERKAUF").Type(kFees, "0").Press(1);
    host_.ExpectMessage(kConfirm, Answer::Yes);
    host_.ExpectDialog("VAUSW").Check(Shows(Balance::kSpeculative, "Nein")).Press(1);
    RunIt();
    ASSERT_EQ(positions().Count(), 2);
    EXPECT_EQ(positions().At(1).Title(), "Zeiss");
    const Position& sold = state().data.content.transactions.At(0);
    EXPECT_EQ(sold.CurrentPrice(), RoundToReal48(12.35));  // the prefilled text, not 12.3456
    // A complete sale takes the whole income along, not a share of it as a partial sale does.
    EXPECT_EQ(sold.Income(), 50);
    EXPECT_EQ(sold.CurrentDate(), "16.12.26");
}

// The prefilled count of a merged position, longer than the field lets
// anyone type, sells the whole holding: the holding check and the booking
// read the same number.
TEST_F(DialogTest, APrefilledCountLongerThanItsFieldSellsTheWholeHolding) {
    // The nominal field is left untouched on purpose: typing would be cut to the field's length
    // and would no longer test the prefilled text.
    StartWith(ThreeWithBasf(19999998)).Select(shell::id::kList, 1).Press(24);
    host_.ExpectDialog("VERKAUF").Check(Shows(kNominal, "19999998")).Type(kFees, "0").Press(1);
    host_.ExpectMessage(kConfirm, Answer::Yes);
    host_.ExpectDialog("VAUSW").Press(1);
    RunIt();
    // The position must be gone completely. A count cut short on reading would leave a remainder
    // in the list.
    ASSERT_EQ(positions().Count(), 2);
    EXPECT_EQ(positions().At(1).Title(), "Zeiss");
    ASSERT_EQ(state().data.content.transactions.Count(), 1);
    EXPECT_EQ(state().data.content.transactions.At(0).Nominal(), 19999998);
}

// The question is answered Yes each time, so it is the reading of the fields that stops the sale.
// The boxes are listed in the order they must appear.
TEST_F(DialogTest, SaleInputErrorsBookNothing) {
    struct Case {
        const char* name;
        // Kept as a function because the script it types into is only created inside the loop,
        // once per case.
        std::function<void(DialogScript&)> type;
        std::vector<platform::MessageSpec> boxes;
    };
    // One press of OK can report several errors. In "all three" the empty nominal is first a
    // number error and then also counts as 0 pieces, with the date error between the two. The date
    // "1.2.93" brings two boxes, one for its shape and one for the date itself.
    const Case cases[] = {
        {"empty fees",
         [](DialogScript& d) { TypeSale(d, "10", "1", "", "01.02.93"); },
         {kNumberError}},
        {"no piece sold",
         [](DialogScript& d) { TypeSale(d, "0", "1", "0", "01.02.93"); },
         {kZeroSold}},
        {"all three",
         [](DialogScript& d) { TypeSale(d, "", "1", "0", ""); },
         {kNumberError, kDateError, kZeroSold}},
        {"a date of the wrong shape",
         [](DialogScript& d) { d.Type(kFees, "0").Type(kNominal, "10").Type(kDate, "1.2.93"); },
         {kDateShape, kDateError}},
        // Typed into the last field first, so that no leaving test runs.
        {"more pieces than held",
         [](DialogScript& d) { d.Type(kFees, "0").Focus(kNominal).Type(kNominal, "101").Focus(1); },
         {kTooMany}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again with 100 BASF and no transactions, so the checks at the end of
        // the loop do not depend on the case before.
        StartWith(ThreeWithBasf()).Select(shell::id::kList, 1).Press(24);
        DialogScript& d = host_.ExpectDialog("VERKAUF");
        c.type(d);
        // After the errors the dialog must still be open, and Escape is what closes it.
        d.Press(1).Check([](Window& w) { EXPECT_FALSE(w.Ended()); }).Escape();
        host_.ExpectMessage(kConfirm, Answer::Yes);
        for (const auto& box : c.boxes) host_.ExpectMessage(box);
        RunIt();
        EXPECT_EQ(positions().At(1).Nominal(), 100);
        EXPECT_EQ(state().data.content.transactions.Count(), 0);
        EXPECT_EQ(header().Liquidity(), 0);
        // The window counts as modified although nothing was booked, so this flag does not tell
        // whether a sale went through.
        EXPECT_TRUE(window().Modified());
    }
}

TEST_F(DialogTest, NoToTheQuestionKeepsTheDialogOpenAndReadsNothing) {
    StartWith(ThreeWithBasf()).Select(shell::id::kList, 1).Press(24);
    host_.ExpectDialog("VERKAUF")
        .Type(kFees, "")  // would be a number error if it were read
        .Press(1)
        .Check([](Window& w) { EXPECT_FALSE(w.Ended()); })
        .Press(2);
    // The only box queued. If the fields were read before the answer, the empty fees would bring a
    // number error that no script expects.
    host_.ExpectMessage(kConfirm, Answer::No);
    RunIt();
    EXPECT_EQ(state().data.content.transactions.Count(), 0);
}

// 11 is more than the 10.5 held and is refused; 10 is accepted and leaves half a piece, so the
// position stays in the list.
TEST_F(DialogTest, AFractionalHoldingSellsWholePiecesOnly) {
    StartWith(ThreeWithBasf(10.5)).Select(shell::id::kList, 1).Press(24);
    host_.ExpectDialog("VERKAUF")
        .Check(Shows(kNominal, "10.50000"))
        .Focus(kNominal)
        .Type(kNominal, "11")
        .Tab()  // the holding check on Tab
        .Check([](Window& w) { EXPECT_EQ(w.FocusId(), kNominal); })
        .Type(kNominal, "10")
        .Type(kFees, "0")
        .Press(1);
    // Comes before the question because the check already fires on Tab, while OK is pressed only
    // after the number has been corrected.
    host_.ExpectMessage(kTooMany);
    host_.ExpectMessage(kConfirm, Answer::Yes);
    host_.ExpectDialog("VAUSW").Press(1);
    RunIt();
    EXPECT_EQ(positions().At(1).Nominal(), 0.5);
    EXPECT_EQ(state().data.content.transactions.At(0).Nominal(), 10);
}

// A bond is priced in percent of its nominal, and the sale also pays accrued interest. The field
// is prefilled with a computed amount, but the amount typed over it is the one booked.
TEST_F(DialogTest, ABondSaleCreditsTheInterestTyped) {
    Position bond = Share("Bund", 5000, 100);
    bond.SetKind(kBond);
    bond.SetInterestRate(8);
    bond.SetInterestDate("15.06.91");
    StartWith(Holding({bond})).Press(24);
    // Months count as 30 days: from the 15th of June to the 16th of December is 6 x 30 + 1 = 181.
    // The year 91 of the interest date plays no part, only its day and month. A minus sign and a
    // decimal comma can be typed; the final 150 then replaces that text.
    host_.ExpectDialog("VERKAUF")
        .Check(IsVisible(kInterest, true))
        .Check(IsVisible(kInterestLabel, true))
        .Check(Shows(kInterest, "201.11"))  // 5000 x 8 % x 181 / 360 on the 16th of December
        .Type(kInterest, "-1,5")
        .Check(Shows(kInterest, "-1,5"))
        .Type(kInterest, "150")
        .Type(kNominal, "2000")
        .Type(kPrice, "102")
        .Type(kFees, "10")
        .Press(1);
    host_.ExpectMessage(kConfirm, Answer::Yes);
    host_.ExpectDialog("VAUSW")
        .Check(Shows(Balance::kProceeds, "2180.00 DM"))  // 2000 x 102 % - 10 + 150
        .Press(1);
    RunIt();
    EXPECT_EQ(Cents(header().Liquidity()), "2180.00");
    // The typed 150 is booked whole, although only 2000 of the 5000 were sold.
    EXPECT_EQ(state().data.content.transactions.At(0).AccruedInterest(), 150);
}

// The gain per year is the gain in percent x 360 / D, with D in 30-day months: 100 x 360 / 179 =
// 201.12. The 31st counts as the 30th, so 31.01. to 28.02. is 28 days. A sale with fewer than six
// full months M is speculative, which includes negative M. D = 0 leaves the per-year figure empty
// instead of dividing by it.
TEST_F(DialogTest, TheSixMonthRuleAndTheGainPerYear) {
    struct Case {
        const char* bought;
        const char* sold;
        const char* perYear;
        const char* speculative;
    };
    // Sold at 200 what was bought at 100 (no fees): 100 % gain.
    const Case cases[] = {
        {"15.01.93", "14.07.93", "201.12 %", "Ja"},    // five months and 29 days: D = 179
        {"15.01.93", "15.07.93", "200.00 %", "Nein"},  // six months
        {"31.01.93", "28.02.93", "1285.71 %", "Ja"},   // D = 28, M = 0
        {"15.01.94", "15.01.93", "", "Ja"},            // a year before: D = 0, no per-year figure
        {"15.01.93", "14.01.93", "1241.38 %", "Ja"},   // a day before: D = 29, M = -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bought) + " to " + c.sold);
        Position p = Share("BASF", 10, 100);
        p.SetPurchaseDate(c.bought);
        StartWith(Holding({p})).Press(24);
        DialogScript& d = host_.ExpectDialog("VERKAUF");
        TypeSale(d, "10", "200", "0", c.sold).Press(1);
        host_.ExpectMessage(kConfirm, Answer::Yes);
        host_.ExpectDialog("VAUSW")
            .Check(Shows(Balance::kGainPercent, "100.00 % "))
            .Check(Shows(Balance::kGainPerYear, c.perYear))
            .Check(Shows(Balance::kSpeculative, c.speculative))
            .Press(1);
        RunIt();
        // The same six-month rule picks the sum in the header: the gain of 10 x 200 - 10 x 100 =
        // 1000 goes wholly into one of the two, and the other stays 0. StartWith in each round
        // keeps the sums from adding up over the cases.
        const bool taxable = std::string(c.speculative) == "Ja";
        EXPECT_EQ(header().SumGainTaxable(), taxable ? 1000 : 0);
        EXPECT_EQ(header().SumGainTaxFree(), taxable ? 0 : 1000);
    }
}

// The refusal comes only after the question and leaves the dialog open. Position and liquidity
// must both be unchanged, so a sale is never half booked.
TEST_F(DialogTest, ASaleIntoAFullTransactionListIsRefused) {
    StartWith(ThreeWithBasf())
        .Check([this](Window&) {
            // Filled from inside the script, once the main window is running and before the sale
            // command is given.
            PositionList::ItemVector full(kMaxListItems, Share("Alt", 1, 1));
            state().data.content.transactions.Restore(full, kMaxListItems, 10, 0, false);
        })
        .Select(shell::id::kList, 1)
        .Press(24);
    DialogScript& d = host_.ExpectDialog("VERKAUF");
    TypeSale(d, "10", "1", "0", "01.02.93").Press(1).Escape();
    host_.ExpectMessage(kConfirm, Answer::Yes);
    host_.ExpectMessage(
        Stop("Das Depot kann keine weiteren Verkäufe aufnehmen. Der Verkauf wurde nicht gebucht.",
             "Depot voll"));
    RunIt();
    EXPECT_EQ(positions().At(1).Nominal(), 100);
    EXPECT_EQ(header().Liquidity(), 0);
}

// A refusal that is not about a full list does not say "Depot voll": here the
// position changed under the open dialog (the list's cursor moved away).
TEST_F(DialogTest, ASaleRefusedForAnotherReasonIsNotCalledAFullList) {
    StartWith(ThreeWithBasf()).Select(shell::id::kList, 1).Press(24);
    // Runs while the sale dialog is open. First is called for its effect on the list's cursor,
    // which moves from BASF to Allianz; the position it is given is not used afterwards.
    DialogScript& d = host_.ExpectDialog("VERKAUF").Check([this](Window&) {
        Position first;
        state().data.content.portfolio.positions.First(first);
    });
    TypeSale(d, "10", "1", "0", "01.02.93").Press(1).Escape();
    host_.ExpectMessage(kConfirm, Answer::Yes);
    host_.ExpectMessage(
        Stop("Dieser Posten kann nicht verkauft werden. Der Verkauf wurde nicht gebucht.",
             "Wertpapiere verkaufen"));
    RunIt();
    // BASF keeps its 100 pieces, and the empty transaction list shows that the position now under
    // the cursor was not sold in its place.
    EXPECT_EQ(positions().At(1).Nominal(), 100);
    EXPECT_EQ(state().data.content.transactions.Count(), 0);
    EXPECT_EQ(header().Liquidity(), 0);
}

}  // namespace
}  // namespace falbrix::testing
