// FORALL: interest, dividends, subscription rights and limit fees (205).
#include "dialog_fixture.h"
#include "dialogs/income_expense_dialog.h"

namespace falbrix::testing {
namespace {

using namespace dialogs::income;
using platform::DialogScript;
using platform::Window;

// Drives the income dialog FORALL, opened from menu 205, with scripted input and checks what its
// fields show and what a booking changes. A test hands StartWith a holding and the main-window
// actions, registers on host_ the dialogs and messages to come, and only then calls RunIt, which
// plays them. Button 1 books and button 2 leaves without booking. Look and Looks hold the expected
// fields as data, so that one loop can cover several kinds of position and bookings.
Position OfKind(const char* title, std::int16_t kind) {
    Position p = Share(title, 10, 100);
    p.SetKind(kind);
    return p;
}

// Which amount fields and labels show, and the labels' texts.
struct Look {
    bool amount, rate, tax, credit;
    // An empty string is not the same as nullptr: it asks for a label that is visible but has no
    // text, as the credit label of a bond does.
    const char *amountLabel, *rateLabel, *taxLabel, *creditLabel;  // nullptr: hidden
};

// The check runs later, when RunIt plays the script, so the closure keeps its own copy of the Look
// instead of a reference to the caller's.
std::function<void(Window&)> Looks(const Look& l) {
    return [l](Window& w) {
        EXPECT_EQ(w.Visible(kAmount), l.amount);
        EXPECT_EQ(w.Visible(kRate), l.rate);
        EXPECT_EQ(w.Visible(kTax), l.tax);
        EXPECT_EQ(w.Visible(kCredit), l.credit);
        const std::pair<int, const char*> labels[] = {{kAmountLabel, l.amountLabel},
                                                      {kRateLabel, l.rateLabel},
                                                      {kTaxLabel, l.taxLabel},
                                                      {kCreditLabel, l.creditLabel}};
        for (const auto& [id, text] : labels) {
            EXPECT_EQ(w.Visible(id), text != nullptr) << "label " << id;
            if (text) {
                EXPECT_EQ(w.Text(id), text) << "label " << id;
            }
        }
    };
}

// A case presses its booking button and compares the whole look, then leaves with button 2, so
// nothing is booked. Title and proposed rate are checked before the press, because they belong to
// the dialog as it opens.
TEST_F(DialogTest, TheFieldsFollowTheBookingAndThePositionsKind) {
    struct Case {
        const char* name;
        std::int16_t kind;
        int button;
        Look look;
    };
    // Share and option look alike for a dividend. A bond loses the credit field but keeps its
    // empty label, and its tax label is spelled without the full stop. Rights of a zero bond hide
    // the amount field while its label stays.
    const Case cases[] = {
        {"dividend of a share",
         kShare,
         kDividend,
         {true, true, true, true,
          "Bardividende:", "Währungskurs:", "Kapitalertragst.:", "Körperschaftst.:"}},
        {"dividend of an option",
         kOption,
         kDividend,
         {true, true, true, true,
          "Bardividende:", "Währungskurs:", "Kapitalertragst.:", "Körperschaftst.:"}},
        {"interest of a bond",
         kBond,
         kDividend,
         {true, true, true, false, "Zinseinnahme:", "Währungskurs:", "Kapitalertragst:", ""}},
        {"rights of a share",
         kShare,
         kRights,
         {true, true, false, false, "Einnahme Bez.R.:", "Währungskurs:", nullptr, nullptr}},
        {"rights of a zero bond",
         kZeroCouponBond,
         kRights,
         {false, true, false, false, "Einnahme Bez.R.:", "Währungskurs:", nullptr, nullptr}},
        {"limit fee",
         kBond,
         kLimitFee,
         {true, false, false, false, "Limitgebühr:", nullptr, nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(Holding({OfKind("Papier", c.kind)})).Menu(205);
        host_.ExpectDialog("FORALL")
            .Check(Shows(kTitle, "Papier"))
            .Check(Shows(kRate, "1.0000000"))
            .Press(c.button)
            .Check(Looks(c.look))
            .Press(2);
        RunIt();
    }
}

// The rate applies to the amount alone: 100 at 1,5 gives an income of 150, while the tax stays 25
// and the credit 56.25. Comma and point are both typed here, as both are accepted as decimal
// separator.
TEST_F(DialogTest, ADividendWithItsTaxes) {
    // The second line is selected so that a booking on the wrong position would show in the first
    // one, which must stay at 0.
    StartWith(Holding({OfKind("Allianz", kShare), OfKind("BASF", kShare)}))
        .Select(shell::id::kList, 1)
        .Menu(205);
    host_.ExpectDialog("FORALL")
        .Styled({.resizable = false, .titleBar = false})
        .Check(Shows(kTitle, "BASF"))
        .Type(kAmount, "100")
        .Type(kRate, "1,5")
        .Type(kTax, "25")
        .Type(kCredit, "56.25")
        .Press(1);
    RunIt();
    const Position& p = positions().At(1);
    EXPECT_EQ(p.Income(), 150);
    EXPECT_EQ(p.WithholdingTax(), 25);
    EXPECT_EQ(p.TaxCredit(), 56.25);
    // Liquidity rises by the full 150; the withholding tax of 25 goes into its own sum and is not
    // taken off the cash.
    EXPECT_EQ(header().Liquidity(), 150);
    EXPECT_EQ(header().SumIncome(), 150);
    EXPECT_EQ(header().SumWithholdingTax(), 25);
    EXPECT_EQ(header().SumTaxCredit(), 56.25);
    EXPECT_EQ(positions().At(0).Income(), 0);
    EXPECT_TRUE(window().Modified());
}

TEST_F(DialogTest, WhatEachBookingReadsAndMoves) {
    struct Case {
        const char* name;
        std::int16_t kind;
        // Adds the case's own steps to the script of the dialog; the loop then adds the closing
        // Press(1).
        std::function<void(DialogScript&)> type;
        double income, limitFees, taxCredit, liquidity, sumIncome, sumFees;
    };
    // The figures follow the order of the fields above. Rights of a share at 30 and rate 2 give 60
    // in income and liquidity but 0 in the income sum. A limit fee of 12,5 lowers liquidity by
    // 12.5 and raises the fees by as much. Where no rate is typed the proposed 1 applies, so 80
    // stays 80.
    const Case cases[] = {
        // A bond has no credit field; none is booked.
        {"interest of a bond", kBond,
         [](DialogScript& d) { d.Type(kAmount, "80").Type(kTax, "20"); }, 80, 0, 0, 80, 80, 0},
        // An option's credit field shows but is not read.
        {"dividend of an option", kOption,
         [](DialogScript& d) { d.Type(kAmount, "10").Type(kTax, "0").Type(kCredit, ""); }, 10, 0, 0,
         10, 10, 0},
        {"rights of a share: income, not the income sum", kShare,
         [](DialogScript& d) { d.Press(kRights).Type(kAmount, "30").Type(kRate, "2"); }, 60, 0, 0,
         60, 0, 0},
        {"rights of a bond book nothing", kBond,
         [](DialogScript& d) { d.Type(kAmount, "30").Press(kRights).Type(kRate, ""); }, 0, 0, 0, 0,
         0, 0},
        {"a limit fee", kShare, [](DialogScript& d) { d.Press(kLimitFee).Type(kAmount, "12,5"); },
         0, 12.5, 0, -12.5, 0, 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(Holding({OfKind("Papier", c.kind)})).Menu(205);
        // Held by reference, because the steps added below have to reach the script that the host
        // plays.
        DialogScript& d = host_.ExpectDialog("FORALL");
        c.type(d);
        d.Press(1);
        RunIt();
        const Position& p = positions().At(0);
        EXPECT_EQ(p.Income(), c.income);
        EXPECT_EQ(p.LimitFees(), c.limitFees);
        EXPECT_EQ(p.TaxCredit(), c.taxCredit);
        EXPECT_EQ(header().Liquidity(), c.liquidity);
        EXPECT_EQ(header().SumIncome(), c.sumIncome);
        EXPECT_EQ(header().SumFees(), c.sumFees);
        EXPECT_EQ(header().SumTaxCredit(), 0);
        // The flag is expected in each case, also after the rights of a bond, which change no
        // amount.
        EXPECT_TRUE(window().Modified());
    }
}

// One script walks through the failing booking and the switching of bookings. A single number
// error is registered, for the first Press(1); the empty rate raises none, since button 1 is not
// pressed again before the dialog is left.
TEST_F(DialogTest, AnEmptyAmountOfTheBookingIsANumberError) {
    StartWith(Holding({OfKind("Allianz", kShare)})).Menu(205);
    host_.ExpectDialog("FORALL")
        .Type(kAmount, "100")
        .Type(kTax, "0")
        .Press(1)  // the corporation-tax credit is empty: 0 must be typed
        .Check([](Window& w) { EXPECT_FALSE(w.Ended()); })
        .Type(kRate, "")
        .Press(kLimitFee)  // a limit fee reads only its own field
        .Check(Shows(kAmount, "100"))
        .Press(kDividend)  // selecting the dividend again proposes the rate again
        .Check(Shows(kRate, "1.0000000"))
        .Press(2);
    host_.ExpectMessage(kNumberError);
    RunIt();
    EXPECT_EQ(positions().At(0).Income(), 0);
    EXPECT_EQ(header().Liquidity(), 0);
}

TEST_F(DialogTest, TheProposedRateIsTheCurrencyChosenLast) {
    Position dollars = OfKind("IBM", kShare);
    dollars.SetCurrencyIndex(1);
    StartWith(Holding({OfKind("Allianz", kShare), dollars}))
        .Select(shell::id::kList, 1)
        .Press(26)  // the edit chose the position's currency
        .Select(shell::id::kList, 0)
        .Menu(205);
    // The dialogs are registered in the order of the actions above: button 26 opens KAUFEN for the
    // dollar position, then menu 205 opens FORALL for Allianz. Cancelling the edit with button 2
    // still leaves the dollar rate as the proposal.
    host_.ExpectDialog("KAUFEN").Press(2);
    host_.ExpectDialog("FORALL").Check(Shows(kRate, "1.6135000")).Press(2);
    RunIt();
}

}  // namespace
}  // namespace falbrix::testing
