// AAUSWAHL and AERASE: merging two positions (210) and deleting one (302).
#include "dialog_fixture.h"
#include "dialogs/delete_position_dialog.h"
#include "dialogs/merge_dialog.h"

namespace falbrix::testing {
namespace {

using Merge = dialogs::MergeDialog;
using Delete = dialogs::DeletePositionDialog;
using platform::Answer;
using platform::DialogScript;
using platform::Window;

// Checks merging two positions through AAUSWAHL and deleting one through AERASE, from the scripted
// clicks to the positions and header sums that remain. The line selected in the main list is the
// first of a merge pair, and the dialog's own list chooses the second. Dialogs and messages are
// registered before RunIt, the messages in the order in which the presses raise them. Button 1
// confirms and button 2 or Escape leaves the dialog.
constexpr const char* kCaption = "Wertpapierposten zusammenfassen";
const platform::MessageSpec kRightChoice = Question("Ist die Auswahl richtig ?", kCaption);
const platform::MessageSpec kChosenAlready =
    Exclamation("Dieser Posten wurde bereits ausgewählt, bitte anderen Posten wählen.", kCaption);

// A share with purchase fees; the fees default to 0 for tests that look only at nominal and price.
Position Bought(const char* title, double nominal, double price, double fees = 0) {
    Position p = Share(title, nominal, price);
    p.SetPurchaseFees(fees);
    return p;
}

// The merged price is weighted by nominal: (100 * 50 + 300 * 60) / 400 = 57.5. Nominals and fees
// are added, 10 + 30 = 40, and the remaining data checked here comes from the position chosen in
// the dialog.
TEST_F(DialogTest, MergingTwoPurchasesOfOneShare) {
    Position later = Bought("Siemens", 300, 60, 30);
    later.SetPurchaseDate("01.06.93");
    later.SetCurrentPrice(70);
    // The check after Menu(210) looks at the main window, whose list must already be down from
    // three lines to two.
    StartWith(Holding({Bought("BASF", 10, 1), Bought("Siemens", 100, 50, 10), later}))
        .Select(shell::id::kList, 1)
        .Menu(210)
        .Check([](Window& w) { EXPECT_EQ(w.Lines(shell::id::kList).size(), 2u); });
    host_.ExpectDialog("AAUSWAHL")
        .Check(Shows(Merge::kFirst, "     100 * Siemens           05.03.93"))
        .Check([](Window& w) {
            ASSERT_EQ(w.Lines(Merge::kList).size(), 3u);
            EXPECT_EQ(w.Lines(Merge::kList)[2], "     300 * Siemens           01.06.93");
            EXPECT_EQ(w.Selection(Merge::kList), 0);
        })
        .Select(Merge::kList, 2)
        .Press(1);
    host_.ExpectMessage(kRightChoice, Answer::Yes);
    RunIt();

    // The count has to hold before At(1) is read; the merged position stands behind BASF, where
    // the pair stood.
    ASSERT_EQ(positions().Count(), 2);
    const Position& merged = positions().At(1);
    EXPECT_EQ(merged.Nominal(), 400);
    EXPECT_EQ(merged.PurchasePrice(), 57.5);
    EXPECT_EQ(merged.PurchaseFees(), 40);
    EXPECT_EQ(merged.MergeMark(), 1);
    EXPECT_EQ(merged.PurchaseDate(), "01.06.93");  // the chosen one's own fields
    EXPECT_EQ(merged.CurrentPrice(), 70);
    EXPECT_EQ(header().Liquidity(), 0);  // merging moves no money
    EXPECT_TRUE(window().Modified());
}

// Here the chosen position is at index 0 and the first of the pair at index 1, the reverse of the
// test above. The price is (10 * 100 + 30 * 200) / 40 = 175, so the weighting does not depend on
// the order, and the bank shows whose data survived.
TEST_F(DialogTest, TwinsMergeIntoExactlyOneWithTheChosenOnesData) {
    // The first of the pair comes later in the list than the chosen one.
    Position chosen = Bought("Siemens", 10, 100);
    chosen.SetBank("Erste Bank");
    Position first = Bought("Siemens", 30, 200);
    first.SetBank("Zweite Bank");
    StartWith(Holding({chosen, first})).Select(shell::id::kList, 1).Menu(210);
    host_.ExpectDialog("AAUSWAHL").Select(Merge::kList, 0).Press(1);
    host_.ExpectMessage(kRightChoice, Answer::Yes);
    RunIt();
    ASSERT_EQ(positions().Count(), 1);
    EXPECT_EQ(positions().At(0).Nominal(), 40);
    EXPECT_EQ(positions().At(0).Bank(), "Erste Bank");
    EXPECT_EQ(positions().At(0).PurchasePrice(), 175);
}

TEST_F(DialogTest, TheSamePositionTwiceIsNotAsked) {
    // No line selected in the main list: the first position is the first of the pair.
    StartWith(Holding({Bought("BASF", 10, 1), Bought("Bayer", 10, 1)}))
        .Select(shell::id::kList, -1)
        .Menu(210);
    host_.ExpectDialog("AAUSWAHL")
        .Press(1)
        .Check(Shows(Merge::kChosen, "      10 * BASF              05.03.93"))
        .Select(Merge::kList, 1)
        .Press(1)  // then No: the dialog stays open
        .Press(2);
    host_.ExpectMessage(kChosenAlready);
    host_.ExpectMessage(kRightChoice, Answer::No);
    RunIt();
    EXPECT_EQ(positions().Count(), 2);
    EXPECT_TRUE(window().Modified());  // set after the dialog, whatever it did
}

// Menu 210 is played for both answers with each of the four differing partners, eight runs in all,
// and finally for a pair without any purchase value.
TEST_F(DialogTest, MergeRefusalsComeAfterTheQuestionFirstFailureOnly) {
    // Builds a position that matches the base in nominal and price, so that only the four given
    // properties can cause a refusal.
    const auto with = [](std::int16_t kind, std::int16_t currency, double rate, const char* date) {
        Position p = Bought("Papier", 10, 100);
        p.SetKind(kind);
        p.SetCurrencyIndex(currency);
        p.SetInterestRate(rate);
        p.SetInterestDate(date);
        return p;
    };
    struct Case {
        const char* name;
        Position other;
        const char* refusal;
    };
    const Position base = with(kBond, 0, 6, "01.04.90");
    Position free = with(kBond, 0, 6, "01.04.90");
    free.SetPurchasePrice(0);
    Position freeToo = base;
    freeToo.SetPurchasePrice(0);
    // Each case differs from the base in its own property and in all that are tested after it. The
    // first differs in kind, currency, rate and date, yet only the kind may be reported, which
    // pins the order of the tests.
    const Case cases[] = {
        {"kind, before all else", with(kZeroCouponBond, 1, 7, "02.04.90"),
         "Wertpapiere unterschiedlicher Gattung können nicht zusammengefaßt werden."},
        {"currency", with(kBond, 1, 7, "02.04.90"),
         "Wertpapiere unterschiedlicher Währungen können nicht zusammengefaßt werden."},
        {"interest rate", with(kBond, 0, 7, "02.04.90"),
         "Wertpapiere mit unterschiedlichen Zinssätzen können nicht zusammengefaßt werden."},
        {"interest date", with(kBond, 0, 6, "02.04.90"),
         "Wertpapiere mit unterschiedlichen Zinsterminen können nicht zusammengefaßt werden."},
    };
    // The refusal is shown after a No as well; either way the dialog stays open.
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (answer == Answer::Yes ? ", Ja" : ", Nein"));
            StartWith(Holding({base, c.other})).Menu(210);
            // Escape is needed to end the script, because the refusal leaves AAUSWAHL open.
            host_.ExpectDialog("AAUSWAHL").Select(Merge::kList, 1).Press(1).Escape();
            host_.ExpectMessage(kRightChoice, answer);
            host_.ExpectMessage(Stop(c.refusal, kCaption));
            RunIt();
            EXPECT_EQ(positions().Count(), 2);
        }
    }

    // Nothing to weigh the rates by: refused rather than guessed.
    StartWith(Holding({free, freeToo})).Menu(210);
    host_.ExpectDialog("AAUSWAHL").Select(Merge::kList, 1).Press(1).Escape();
    host_.ExpectMessage(kRightChoice, Answer::Yes);
    host_.ExpectMessage(
        Stop("Die Posten haben zusammen keinen Kaufwert und können nicht "
             "zusammengefasst werden.",
             kCaption));
    RunIt();
    EXPECT_EQ(positions().Count(), 2);
    // A mark of 0 shows that the refused merge left the first position as it was.
    EXPECT_EQ(positions().At(0).MergeMark(), 0);
}

// Deleting gives back the purchase value and the fees and takes back the income. The price is
// chosen so that 10.5 pieces cost 1000 in all.
TEST_F(DialogTest, DeletingAPositionAsIfNeverBought) {
    Position p = Bought("Siemens", 10, 100, 10);
    p.SetIncome(50);
    p.SetNominal(10.5);
    p.SetPurchasePrice(1000 / 10.5);
    PortfolioFileContent c = Holding({Bought("BASF", 1, 1), p});
    // The sums start with just this position's fees and income, so taking them out must bring both
    // to 0.
    c.portfolio.header.SetSumFees(10);
    c.portfolio.header.SetSumIncome(50);
    // Button 30 and menu 302 both open AERASE. The second time it must offer BASF, the position
    // that is left, and is cancelled.
    StartWith(c).Select(shell::id::kList, 1).Press(30).Menu(302);
    host_.ExpectDialog("AERASE")
        .Check(Shows(Delete::kTitle, "Siemens"))
        .Check(Shows(Delete::kNominal, "10.50000"))
        .Check(Shows(Delete::kDate, "05.03.93"))
        .Press(1);
    host_.ExpectDialog("AERASE").Check(Shows(Delete::kTitle, "BASF")).Press(2);
    RunIt();
    ASSERT_EQ(positions().Count(), 1);
    EXPECT_EQ(positions().At(0).Title(), "BASF");
    // Compared as text with two decimals, because 10.5 times the rounded quotient 1000 / 10.5 need
    // not be exactly 1000.
    EXPECT_EQ(Cents(header().Liquidity()), "960.00");  // 1000 + 10 - 50
    EXPECT_EQ(header().SumFees(), 0);
    EXPECT_EQ(header().SumIncome(), 0);
}

}  // namespace
}  // namespace falbrix::testing
