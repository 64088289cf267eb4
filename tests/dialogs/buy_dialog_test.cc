// KAUFEN: buying and editing, through commands 201 and 209.
#include "dialogs/buy_dialog.h"

#include "dialog_fixture.h"

namespace falbrix::testing {
namespace {

using namespace dialogs::buy;
using platform::Answer;
using platform::DialogScript;
using platform::Window;

// Asked after a purchase dialog closes, even one left with Escape. Yes opens a fresh dialog and No
// ends the command, so each script needs one such answer per KAUFEN dialog.
const platform::MessageSpec kMore = Question("Weitere Wertpapiere kaufen ?", "Weitere Käufe ?");
const platform::MessageSpec kZeroCount = Stop(
    "Achtung, die Stückzahl wurde mit 0 angegeben !!!  Bitte Korrigieren Sie!", "Eingabefehler");
// The labels are listed with their fields because both are shown and hidden together.
constexpr int kBondFieldIds[] = {kInterestRate,      kInterestDate,      kMaturity,
                                 kInterestRateLabel, kInterestDateLabel, kMaturityLabel};

std::function<void(Window&)> BondFieldsShown(bool shown) {
    // The flag is captured by value, since the check runs later, when this function has long
    // returned.
    return [shown](Window& w) {
        for (int id : kBondFieldIds) EXPECT_EQ(w.Visible(id), shown) << "control " << id;
    };
}

// The texts of a share purchase, without the currency.
DialogScript& TypeShare(DialogScript& d, const char* title, const char* nominal,
                        const char* price) {
    // Leaves the currency and the rate alone. A caller has to pick a currency, which fills in the
    // rate, or type a rate itself, or OK is refused with the number error.
    return d.Type(kTitle, title)
        .Type(kSecurityNo, "723610")
        .Type(kBank, "Sparkasse")
        .Type(kNominal, nominal)
        .Type(kPrice, price)
        .Type(kFees, "25")
        .Type(kTarget, "700");
}

TEST_F(DialogTest, BuyingAShareInDollarsAndABondInTheSameRun) {
    // The steps are only recorded here and played by Run. The check after Menu(201) runs when the
    // command has finished, so it sees the lines of both purchases.
    ExpectMainWindow().Menu(201).Check([](Window& w) {
        const auto& lines = w.Lines(shell::id::kList);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].substr(0, 7), "Siemens");
        EXPECT_EQ(lines[1].substr(0, 7), "Bund 26");
    });
    DialogScript& share = host_.ExpectDialog("KAUFEN")
                              .Check(Shows(kDate, "16.12.26"))
                              .Check(Shows(kCurrency, ""))
                              .Check(BondFieldsShown(false))
                              .Check([](Window& w) { EXPECT_TRUE(w.Checked(kShareButton)); });
    TypeShare(share, "Siemens", "100", "650")
        .Focus(kCurrency)  // opens the currency choice
        .Check(Shows(kCurrency, "US-Dollar"))
        .Check(Shows(kRate, "1.6135000"))
        .Check([](Window& w) { EXPECT_EQ(w.FocusId(), kRate); })
        .Press(1);
    // This dialog opens in the middle of the share script, at its Focus step, and the rest of that
    // script goes on once it closes. Expectations are therefore listed in the order in which the
    // windows open, not in which they end.
    host_.ExpectDialog("WAUSWAHL")
        .Check([](Window& w) {
            ASSERT_EQ(w.Lines(2050).size(), 20u);
            EXPECT_EQ(w.Lines(2050)[0], "Deutsche Mark");
            EXPECT_EQ(w.Selection(2050), 0);
        })
        .Select(2050, 1)
        .Press(1);
    // Yes leads to the second KAUFEN dialog, which starts with an empty currency field again
    // although a currency was chosen before.
    host_.ExpectMessage(kMore, Answer::Yes);
    // No currency chosen this time: the purchase takes the one chosen last.
    host_.ExpectDialog("KAUFEN")
        .Check(Shows(kCurrency, ""))
        .Press(kBondButton)
        .Check(BondFieldsShown(true))
        .Check(Shows(kInterestDateLabel, "Zinstermin:"))
        .Type(kTitle, "Bund 26")
        .Type(kNominal, "5000")
        .Type(kRate, "1")
        .Type(kPrice, "98,5")
        .Type(kFees, "10")
        .Type(kDate, "01.12.26")
        .Type(kTarget, "0")
        .Type(kMaturity, "01.04.30")
        .Type(kInterestDate, "01.04.26")
        .Type(kInterestRate, "6")
        .Press(1);
    host_.ExpectMessage(kMore, Answer::No);
    Run();

    ASSERT_EQ(positions().Count(), 2);
    const Position& siemens = positions().At(0);
    EXPECT_EQ(siemens.CurrencyIndex(), 1);
    EXPECT_EQ(siemens.Kind(), kShare);
    EXPECT_EQ(siemens.SecurityNo(), "723610");
    EXPECT_EQ(siemens.Bank(), "Sparkasse");
    // The rate is stored as a 6-byte real, which cannot hold 1.6135 exactly, so the expected value
    // is rounded the same way.
    EXPECT_EQ(siemens.PurchaseRate(), RoundToReal48(1.6135));
    EXPECT_EQ(siemens.TargetPrice(), 700);
    EXPECT_EQ(siemens.InterestDate(), "00.00.00");
    EXPECT_EQ(siemens.CurrentPrice(), 650);
    // Interest runs from 01.04.26 to today, 16.12.26, not to the typed purchase date: eight months
    // of 30 days and 15 days make 255. 5000 x 6 % x 255 / 360 is 212.50, and times 1.6135 that
    // gives 342.87. The typed rate of 1 counts only for the outlay.
    const Position& bund = positions().At(1);
    EXPECT_EQ(bund.Kind(), kBond);
    EXPECT_EQ(bund.CurrencyIndex(), 1);  // the program-wide choice, though the field was empty
    EXPECT_EQ(bund.PurchasePrice(), 98.5);
    EXPECT_EQ(bund.InterestRate(), 6);
    EXPECT_EQ(bund.MaturityDate(), "01.04.30");
    // 255 days on 5000 at 6 %, at today's rate of the bond's currency.
    EXPECT_EQ(Cents(bund.AccruedInterest()), "342.87");
    // 100 x 650 x 1.6135 + 25, and 5000 x 98.5 % + 10; the interest is not charged.
    EXPECT_EQ(Cents(header().Liquidity()), "-109837.50");
    // The share cost 104902.50 and the bond 4935.00, fees included. The fees of 25 and 10 are also
    // added up here on their own.
    EXPECT_EQ(Cents(header().SumFees()), "35.00");
    EXPECT_TRUE(window().Modified());
    // The choice outlives the dialog it was made in, which is how the bond got its currency.
    EXPECT_EQ(state().selectedCurrency, 1);
}

TEST_F(DialogTest, BuyInputErrorsInTheirOrder) {
    // Each case types its input and names the boxes that a single OK must bring up, in that order.
    struct Case {
        const char* name;
        std::function<void(DialogScript&)> type;
        std::vector<platform::MessageSpec> boxes;
    };
    // A complete share that would be accepted; the cases that use it spoil or add one thing, so
    // that the box they get has a single cause.
    const auto valid = [](DialogScript& d) { TypeShare(d, "BASF", "10", "200").Type(kRate, "1"); };
    // Several fields with the same kind of error give one box, not one each: with nothing typed, a
    // number box and the count box appear. The date error comes between those two when the date is
    // emptied as well.
    const Case cases[] = {
        {"nothing typed: no date box, the date is today's",
         [](DialogScript&) {},
         {kNumberError, kZeroCount}},
        {"all three",
         [](DialogScript& d) { d.Type(kDate, ""); },
         {kNumberError, kDateError, kZeroCount}},
        {"a nominal of 0",
         [&](DialogScript& d) {
             valid(d);
             d.Type(kNominal, "0");
         },
         {kZeroCount}},
        {"a bond's maturity typed as 1.1.95",
         [&](DialogScript& d) {
             valid(d);
             d.Press(kBondButton)
                 .Type(kInterestRate, "5")
                 .Type(kInterestDate, "01.01.93")
                 .Type(kMaturity, "1.1.95")
                 .Check(Shows(kMaturity, "11.95"));  // the picture refuses the points
         },
         {kDateShape, kDateError}},
        {"a bond without interest date",
         [&](DialogScript& d) {
             valid(d);
             d.Press(kZeroBondButton)
                 .Check(Shows(kInterestDateLabel, "Laufzeitbeginn:"))
                 .Type(kInterestRate, "5")
                 .Type(kMaturity, "01.01.99");
         },
         {kDateError}},
        {"a bond without interest rate",
         [&](DialogScript& d) {
             valid(d);
             d.Press(kBondButton).Type(kInterestDate, "01.01.93").Type(kMaturity, "01.01.99");
         },
         {kNumberError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMainWindow().Menu(201);
        DialogScript& d = host_.ExpectDialog("KAUFEN");
        c.type(d);
        // A refused OK leaves the dialog open, so the script needs Escape to get out.
        d.Press(1).Check([](Window& w) { EXPECT_FALSE(w.Ended()); }).Escape();
        // The boxes appear while OK is handled, before Escape, and so come ahead of the closing
        // question.
        for (const auto& box : c.boxes) host_.ExpectMessage(box);
        host_.ExpectMessage(kMore, Answer::No);
        Run();
        EXPECT_EQ(positions().Count(), 0);
        // Nothing may be charged for a purchase that was refused.
        EXPECT_EQ(header().Liquidity(), 0);
        EXPECT_TRUE(window().Modified());  // set after the dialog, whatever it did
    }
}

TEST_F(DialogTest, WhatTheBuyFieldsTake) {
    ExpectMainWindow().Menu(201);
    DialogScript& d = host_.ExpectDialog("KAUFEN");
    // The texts are chosen to meet the limits of the fields: a title that is too long, a letter in
    // a number and a point meant for thousands. What is refused simply does not appear, so "12,5x"
    // leaves "12,5" and a typed "-1" in the rate leaves "1", while the fees do take a minus.
    TypeShare(d, "Eine Aktie mit langem Namen", "12,5x", "1.000")
        .Check(Shows(kTitle, "Eine Aktie mit "))  // 15 characters
        .Check(Shows(kNominal, "12,5"))
        .Type(kFees, "-3,5")
        .Check(Shows(kFees, "-3,5"))
        .Type(kRate, "-1")
        .Check(Shows(kRate, "1"))
        // Left in the bond fields, then back to a share: neither tested (the
        // empty dates would fail a bond) nor stored.
        .Press(kBondButton)
        .Type(kInterestRate, "7")
        .Press(kShareButton)
        .Check(BondFieldsShown(false))
        .Check(Shows(kInterestRate, "7"))
        .Press(1);
    host_.ExpectMessage(kMore, Answer::No);
    Run();
    ASSERT_EQ(positions().Count(), 1);
    const Position& p = positions().At(0);
    // The comma works as a decimal sign too, so "12,5" is read as 12.5.
    EXPECT_EQ(p.Nominal(), 12.5);
    EXPECT_EQ(p.PurchasePrice(), 1.0);  // the point is the decimal point
    EXPECT_EQ(p.PurchaseFees(), -3.5);  // a negative fee is booked as typed
    EXPECT_EQ(p.InterestRate(), 0);
    EXPECT_EQ(p.MaturityDate(), "00.00.00");
    EXPECT_EQ(p.CurrencyIndex(), 0);
    EXPECT_EQ(Cents(header().Liquidity()), "-9.00");  // 12.5 x 1 x 1 - 3.5
}

TEST_F(DialogTest, EscapeInTheCurrencyChoiceKeepsTheCurrencyChosenBefore) {
    // A double click only selects; OK takes the line, Escape takes nothing.
    ExpectMainWindow().Menu(201);
    host_.ExpectDialog("KAUFEN")
        .Focus(kCurrency)
        .Check(Shows(kCurrency, "Schw. Franken"))
        .Focus(kTitle)
        .Focus(kCurrency)
        .Check(Shows(kCurrency, "Schw. Franken"))
        .Check(Shows(kRate, "1.1351000"))
        .Escape();
    host_.ExpectDialog("WAUSWAHL")
        .Select(2050, 9)
        .DoubleClick(2050)
        .Check([](Window& w) { EXPECT_FALSE(w.Ended()); })
        .Press(1);
    host_.ExpectDialog("WAUSWAHL").Select(2050, 3).Escape();
    host_.ExpectMessage(kMore, Answer::No);
    Run();
    EXPECT_EQ(state().selectedCurrency, 9);
}

TEST_F(DialogTest, TheChoiceShowsTheRateWithSevenDecimals) {
    // The changed table is saved before the program starts, so the rate shown has to come from the
    // file and not from the defaults.
    CurrencyTable table = CurrencyTable::Defaults();
    table.SetRate(12, 12.5);
    ASSERT_TRUE(SaveCurrencyTable(dir_.File("Waehrung.W10"), table));
    ExpectMainWindow().Menu(201);
    host_.ExpectDialog("KAUFEN")
        .Focus(kCurrency)
        .Check(Shows(kCurrency, "Belg. Franc"))
        .Check(Shows(kRate, "12.5000000"))
        .Escape();
    host_.ExpectDialog("WAUSWAHL").Select(2050, 12).Press(1);
    host_.ExpectMessage(kMore, Answer::No);
    Run();
}

TEST_F(DialogTest, APurchaseIntoAFullListIsRefused) {
    // Fills the list in a step of the script, after the window is up and before the command opens
    // the dialog, so that only the purchase under test goes through the dialog.
    ExpectMainWindow()
        .Check([this](Window&) {
            PositionList::ItemVector full(kMaxListItems, Share("Alt", 1, 1));
            portfolio().positions.Restore(full, kMaxListItems, 10, 0, false);
        })
        .Menu(201);
    // The input itself is valid, so the full list is the only reason for the refusal. The dialog
    // stays open after it, hence the Escape.
    DialogScript& d = host_.ExpectDialog("KAUFEN");
    TypeShare(d, "Neu", "10", "5").Type(kRate, "1").Press(1).Escape();
    host_.ExpectMessage(
        Stop("Das Depot kann keine weiteren Wertpapiere aufnehmen. Der Kauf "
             "wurde nicht gebucht.",
             "Depot voll"));
    host_.ExpectMessage(kMore, Answer::No);
    Run();
    EXPECT_EQ(positions().Count(), kMaxListItems);
    // The money and the fees must be left alone when the list refuses the item, or the portfolio
    // would show a cost without a holding.
    EXPECT_EQ(header().Liquidity(), 0);
    EXPECT_EQ(header().SumFees(), 0);
}

// The current price, high price and income differ from what a new purchase would set, so a record
// rebuilt from the dialog instead of edited would be noticed. The price has more decimals than its
// field shows.
Position EditedShare() {
    Position p = Share("Siemens", 100, 10.12345);
    p.SetPurchaseFees(20);
    p.SetCurrencyIndex(1);
    p.SetInterestRate(4);  // stored, though a share has no use for it
    p.SetCurrentPrice(12);
    p.SetHighPrice(15);
    p.SetIncome(30);
    p.SetTargetPrice(11);
    return p;
}

TEST_F(DialogTest, EditingAShareShowsItsEntryAndKeepsTheRest) {
    // The edited share is the second line, so an edit that used the first item by mistake would be
    // seen.
    StartWith(Holding({Share("Allianz", 5, 100), EditedShare()}))
        .Select(shell::id::kList, 1)
        .Press(26);
    // The price field shows three decimals, and OK reads the field back, so 10.12345 becomes
    // 10.123 without anything being typed. The interest rate field stays empty for a share even
    // though the record holds 4.
    host_.ExpectDialog("KAUFEN")
        .Check(Shows(kTitle, "Siemens"))
        .Check(Shows(kNominal, "100"))
        .Check(Shows(kCurrency, "US-Dollar"))
        .Check(Shows(kRate, "1.0000000"))
        .Check(Shows(kPrice, "10.123"))
        .Check(Shows(kFees, "20.000"))
        .Check(Shows(kTarget, "11.000"))
        .Check(Shows(kDate, "05.03.93"))
        .Check(Shows(kInterestRate, ""))
        .Check(BondFieldsShown(false))
        .Check([](Window& w) { EXPECT_TRUE(w.Checked(kShareButton)); })
        .Press(1);
    RunIt();
    EXPECT_EQ(state().selectedCurrency, 1);  // the edit's start chose the record's currency
    const Position& p = positions().At(1);
    EXPECT_EQ(p.PurchasePrice(), RoundToReal48(10.123));  // what the field showed
    EXPECT_EQ(p.CurrentPrice(), 12);
    EXPECT_EQ(p.HighPrice(), 15);
    EXPECT_EQ(p.Income(), 30);
    EXPECT_EQ(p.InterestRate(), 4);
    EXPECT_EQ(p.CurrencyIndex(), 1);
    // The old outlay back, the new one charged: 100 x 0.00045 of difference.
    EXPECT_NEAR(header().Liquidity(), 0.045, 1e-6);
    // The old fees of 20 are taken back and the same 20 booked again, so the sum does not move.
    EXPECT_EQ(header().SumFees(), 0);
    EXPECT_TRUE(window().Modified());
}

// A count the dialog filled in is read whole at OK, even where it is longer
// than the field lets anyone type: unchanged, it books nothing.
TEST_F(DialogTest, EditingAndOkUnchangedKeepsACountLongerThanItsField) {
    // A whole count is shown without decimals, a fractional one with five. Both numbers fit
    // exactly in a 6-byte real, so the comparison below can be exact.
    const struct {
        double nominal;
        const char* shown;
    } cases[] = {{19999998, "19999998"}, {100000.5, "100000.50000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Each case gets its own file, and the path has to be set before the main window is
        // expected, since the program opens it at the start.
        path_ =
            WriteDepot(std::string(c.shown) + ".fbq", Holding({Share("Merged", c.nominal, 10)}));
        ExpectMainWindow().Select(shell::id::kList, 0).Press(26);
        host_.ExpectDialog("KAUFEN").Check(Shows(kNominal, c.shown)).Press(1);
        RunIt();
        EXPECT_EQ(positions().At(0).Nominal(), c.nominal);
        EXPECT_EQ(header().Liquidity(), 0);
    }
}

TEST_F(DialogTest, EditingABondAndRenamingItMovesItsLine) {
    // Share fills in the common fields, and the kind and the bond data are then set over them.
    Position bond = Share("Bund", 1000, 99);
    bond.SetKind(kBond);
    bond.SetInterestRate(6);
    bond.SetInterestDate("01.04.91");
    bond.SetMaturityDate("01.04.01");
    // The bond is the last line; switched to a share and renamed "Aaa" it
    // moves to the first.
    StartWith(Holding({Share("Allianz", 5, 100), Share("BASF", 5, 100), bond}))
        .Select(shell::id::kList, 2)
        .Press(26)
        .Check([](Window& w) {
            EXPECT_EQ(w.Lines(shell::id::kList)[0].substr(0, 3), "Aaa");
            EXPECT_EQ(w.Selection(shell::id::kList), 2);  // the line index stays
        });
    // A plain bond shows "Zinstermin:" as its date label, where a zero bond shows
    // "Laufzeitbeginn:".
    host_.ExpectDialog("KAUFEN")
        .Check([](Window& w) { EXPECT_TRUE(w.Checked(kBondButton)); })
        .Check(BondFieldsShown(true))
        .Check(Shows(kInterestDateLabel, "Zinstermin:"))
        .Check(Shows(kInterestDate, "01.04.91"))
        .Check(Shows(kMaturity, "01.04.01"))
        .Check(Shows(kInterestRate, "6.0000000"))
        .Check(Shows(kNominal, "1000"))
        .Press(kShareButton)
        .Type(kTitle, "Aaa")
        .Press(1);
    RunIt();
    // The kind switched, the dates cleared, the interest rate kept.
    const Position& p = positions().At(0);
    EXPECT_EQ(p.Title(), "Aaa");
    EXPECT_EQ(p.Kind(), kShare);
    EXPECT_EQ(p.InterestDate(), "00.00.00");
    // An edit leaves the stored interest rate of a share alone, whereas a new share purchase
    // stores 0, whatever is left in the hidden field.
    EXPECT_EQ(p.InterestRate(), 6);
}

}  // namespace
}  // namespace falbrix::testing
