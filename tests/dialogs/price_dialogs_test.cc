// AKTKURS and KZIEL: the walk of new prices (203) and the target price (208).
#include "dialog_fixture.h"
#include "dialogs/price_update_dialog.h"
#include "dialogs/target_price_dialog.h"

namespace falbrix::testing {
namespace {

using Price = dialogs::PriceUpdateDialog;
using Target = dialogs::TargetPriceDialog;
using platform::DialogScript;
using platform::Window;

// Every position starts with a high of 130, a low of 90 and a stop of 85, so a new price from 90
// to 130 leaves high and low alone, and the tests know what a changed value is compared with.
Position Priced(const char* title, double price) {
    Position p = Share(title, 10, 100);
    p.SetCurrentPrice(price);
    p.SetHighPrice(130);
    p.SetLowPrice(90);
    p.SetStopPrice(85);
    return p;
}

// The walk is started by button 28 here and by menu command 203 in the other tests. Of five
// positions the first two are confirmed and the third is cancelled. The last two must not get a
// dialog, so none is queued for them.
TEST_F(DialogTest, CancelEndsTheWalkOfNewPrices) {
    StartWith(Holding({Priced("Allianz", 100), Priced("BASF", 12.3456), Priced("Bayer", 100),
                       Priced("Daimler", 100), Priced("Zeiss", 100)}))
        .Press(28)
        .Check([](Window& w) { EXPECT_EQ(w.Lines(shell::id::kList)[0].substr(0, 7), "Allianz"); });
    // The decimal comma is accepted as well as the point: "12,50" is stored as 12.5.
    host_.ExpectDialog("AKTKURS")
        .Check(Shows(Price::kTitle, "Allianz"))
        .Check(Shows(Price::kPrice, "100.00"))
        .Type(Price::kPrice, "12,50")
        .Press(1);
    // OK on the prefilled text: rounded to the two decimals it showed.
    host_.ExpectDialog("AKTKURS").Check(Shows(Price::kTitle, "BASF")).Press(1);
    // Cancel drops the typed 1 and ends the walk, but the prices already confirmed for the first
    // two positions stay.
    host_.ExpectDialog("AKTKURS")
        .Check(Shows(Price::kTitle, "Bayer"))
        .Type(Price::kPrice, "1")
        .Press(2);
    RunIt();
    EXPECT_EQ(positions().At(0).CurrentPrice(), 12.5);
    // The reference price takes over the price that was current before the update.
    EXPECT_EQ(positions().At(0).RefPrice(), 100);
    // 12.35 has no exact binary form, so the expected value needs the same rounding to a 48-bit
    // real as the stored one. The reference price keeps the unrounded 12.3456.
    EXPECT_EQ(positions().At(1).CurrentPrice(), RoundToReal48(12.35));
    EXPECT_EQ(positions().At(1).RefPrice(), RoundToReal48(12.3456));
    for (int i = 2; i < 5; ++i) EXPECT_EQ(positions().At(i).CurrentPrice(), 100) << i;
    EXPECT_TRUE(window().Modified());
}

// Two positions share a title. A walk that found its place again by title would visit the first
// twin twice or skip the second; the reference prices 100 and 200 show that each twin got its own
// update.
TEST_F(DialogTest, EveryPositionOnceTwinsIncluded) {
    StartWith(Holding({Priced("Siemens", 100), Priced("Siemens", 200), Priced("Zeiss", 300)}))
        .Menu(203);
    for (const char* price : {"101", "201", "301"})
        host_.ExpectDialog("AKTKURS").Type(Price::kPrice, price).Press(1);
    RunIt();
    EXPECT_EQ(positions().At(0).CurrentPrice(), 101);
    EXPECT_EQ(positions().At(0).RefPrice(), 100);
    EXPECT_EQ(positions().At(1).CurrentPrice(), 201);
    EXPECT_EQ(positions().At(1).RefPrice(), 200);
    EXPECT_EQ(positions().At(2).CurrentPrice(), 301);
}

TEST_F(DialogTest, NewPricesMoveStopHighAndLow) {
    PortfolioFileContent c = Holding({Priced("Siemens", 100)});
    c.portfolio.header.SetStopLossFactor(kShare, 0.9);  // a stop-loss of 10 %
    struct Step {
        const char* price;
        double stop, high, low;
        const char *highDate, *lowDate;
    };
    // The steps build on each other: each starts with the stop, high and low the one before left.
    // At 110 the factor gives 99, below 108, and at 80 it gives 72, below 117, so the stop stays
    // both times.
    const Step steps[] = {
        {"120", 108, 130, 90, "05.03.93", "05.03.93"},  // the stop rises to 0.9 x 120
        {"110", 108, 130, 90, "05.03.93", "05.03.93"},  // and never falls
        {"130", 117, 130, 90, "05.03.93", "05.03.93"},  // equal to the high: no new high
        {"80", 117, 130, 80, "05.03.93", "16.12.26"},   // a new low, dated today
    };
    DialogScript& main = StartWith(c);
    for (const Step& s : steps) {
        // The lambda runs later, inside RunIt, and therefore holds its own copy of the step.
        // Queued behind the menu command, it sees the position after that dialog has closed.
        main.Menu(203).Check([this, s](Window&) {
            const Position& p = positions().At(0);
            // The stop is a product with 0.9 and may be off in the last bits, so it is compared as
            // text in cents. High and low are whole numbers and compare exactly.
            EXPECT_EQ(Cents(p.StopPrice()), Cents(s.stop)) << s.price;
            EXPECT_EQ(p.HighPrice(), s.high) << s.price;
            EXPECT_EQ(p.LowPrice(), s.low) << s.price;
            EXPECT_EQ(p.HighDate(), s.highDate) << s.price;
            EXPECT_EQ(p.LowDate(), s.lowDate) << s.price;
        });
        host_.ExpectDialog("AKTKURS").Type(Price::kPrice, s.price).Press(1);
    }
    RunIt();

    // A second run on the same data, without StartWith, so the high of 130 still stands and 131 is
    // the first price to pass it.
    ExpectMainWindow().Menu(203);
    host_.ExpectDialog("AKTKURS").Type(Price::kPrice, "131").Press(1);
    RunIt();
    EXPECT_EQ(positions().At(0).HighPrice(), 131);
    EXPECT_EQ(positions().At(0).HighDate(), "16.12.26");
}

// Empty text, two points and a lone comma are no numbers. Each brings one error box and leaves the
// dialog open, and Escape then closes it with the old price kept.
TEST_F(DialogTest, AnUnreadablePriceKeepsTheDialogOpen) {
    StartWith(Holding({Priced("Siemens", 100)})).Menu(203).Menu(208);
    host_.ExpectDialog("AKTKURS")
        .Type(Price::kPrice, "")
        .Press(1)
        .Type(Price::kPrice, "1.2.3")
        .Press(1)
        .Escape();
    host_.ExpectMessage(kNumberError);
    host_.ExpectMessage(kNumberError);
    host_.ExpectDialog("KZIEL").Type(Target::kTarget, ",").Press(1).Escape();
    host_.ExpectMessage(kNumberError);
    RunIt();
    EXPECT_EQ(positions().At(0).CurrentPrice(), 100);
}

TEST_F(DialogTest, ANewTargetPriceForTheSelectedLine) {
    Position basf = Priced("BASF", 100);
    // Shown rounded as 150.46, in the old target and in the input field alike.
    basf.SetTargetPrice(150.456);
    StartWith(Holding({Priced("Allianz", 100), basf}))
        .Select(shell::id::kList, 1)
        .Menu(208)
        .Menu(208);
    host_.ExpectDialog("KZIEL")
        .Check(Shows(Target::kTitle, "BASF"))
        .Check(Shows(Target::kOldTarget, "150.46"))
        .Check(Shows(Target::kTarget, "150.46"))
        .Type(Target::kTarget, "175,5")
        .Press(1);
    // The second call shows what the first one stored, "175,5" coming back as 175.50.
    host_.ExpectDialog("KZIEL")
        .Check(Shows(Target::kOldTarget, "175.50"))
        .Type(Target::kTarget, "0")
        .Press(1);
    RunIt();
    EXPECT_EQ(positions().At(1).TargetPrice(), 0);  // 0 is accepted
    EXPECT_EQ(positions().At(0).TargetPrice(), 0);
    EXPECT_TRUE(window().Modified());
}

}  // namespace
}  // namespace falbrix::testing
