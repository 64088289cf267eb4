// AKTWKURS: the walk of exchange rates (309) and the currency file it writes.
#include <filesystem>

#include "dialog_fixture.h"
#include "dialogs/currency_rate_dialog.h"

namespace falbrix::testing {
namespace {

using Rate = dialogs::CurrencyRateDialog;
using platform::DialogScript;
using platform::Window;

CurrencyTable TableOnDisk(const std::string& path) {
    CurrencyTable read = CurrencyTable::Defaults();
    read.SetRate(0, 99);  // so that a file not read shows
    EXPECT_TRUE(LoadCurrencyTable(path, read).ok);
    return read;
}

// Each OK stores the row shown and opens the next one; button 2 ends the walk, and what was stored
// before it stays. The scripts are only queued here and play when RunIt starts the program.
TEST_F(DialogTest, TheRateWalkStopsAtCancelAndStillWritesTheFile) {
    Position dollars = Share("IBM", 10, 100);
    dollars.SetCurrencyIndex(1);
    // The check behind Menu(309) runs once the walk is over, so the line is already valued at the
    // rate typed in it: at the initial 1.6135 it would show about 1589.30.
    StartWith(Holding({dollars}))
        .Press(shell::id::kViewPurchase + 1)
        .Menu(309)
        .Check([](Window& w) {
            // 10 x 100 x 1.25, less the fees of a sale at 98.5 %
            EXPECT_NE(w.Lines(shell::id::kList)[0].find("1231.25"), std::string::npos)
                << w.Lines(shell::id::kList)[0];
        });
    host_.ExpectDialog("AKTWKURS")
        .Check(Shows(Rate::kName, "US-Dollar"))
        .Check(Shows(Rate::kCode, "US$"))
        .Check(Shows(Rate::kRate, "1.6135000"))
        .Type(Rate::kRate, "1,25")
        .Press(1);
    host_.ExpectDialog("AKTWKURS")
        .Check(Shows(Rate::kName, "Austr. Dollar"))
        .Type(Rate::kName, "Australischer Dollar")
        .Check(Shows(Rate::kName, "Australischer "))  // 14 characters
        .Type(Rate::kCode, "AUDX")
        .Check(Shows(Rate::kCode, "AUD"))
        .Press(1);
    // The 9 is typed but not confirmed, so row 3 must come out of the walk as it went in.
    host_.ExpectDialog("AKTWKURS")
        .Check(Shows(Rate::kName, "Kanad. Dollar"))
        .Type(Rate::kRate, "9")
        .Press(2);
    RunIt();
    EXPECT_FALSE(window().Modified());  // no record and no header field changed

    const CurrencyTable& table = state().data.currencies;
    // 1.25 has an exact binary form and compares directly; 1.4438 has none, hence the rounding to
    // the stored precision in the check of row 3.
    EXPECT_EQ(table.Rate(1), 1.25);
    EXPECT_EQ(table.Name(2), "Australischer ");
    EXPECT_EQ(table.Code(2), "AUD");
    EXPECT_EQ(table.Rate(3), RoundToReal48(1.4438));  // the cancelled row kept its rate
    EXPECT_EQ(TableOnDisk(dir_.File("Waehrung.W10")), table);
}

TEST_F(DialogTest, EveryRowFromOneToNineteenIncludingTheUnnamed) {
    ExpectMainWindow().Menu(309);
    // Row 0 gets no dialog. Nobody cancels here: the walk ends by itself after the OK in the last
    // row.
    for (int row = 1; row < kCurrencyRows; ++row) {
        DialogScript& d = host_.ExpectDialog("AKTWKURS");
        if (row >= 13) d.Check(Shows(Rate::kName, "No Name")).Check(Shows(Rate::kCode, "NN"));
        if (row == 19)
            d.Type(Rate::kName, "Euro").Type(Rate::kCode, "EUR").Type(Rate::kRate, "1,95583");
        d.Press(1);
    }
    Run();
    const CurrencyTable table = TableOnDisk(dir_.File("Waehrung.W10"));
    EXPECT_EQ(table.Name(19), "Euro");
    EXPECT_EQ(table.Code(19), "EUR");
    EXPECT_EQ(table.Rate(19), RoundToReal48(1.95583));
}

TEST_F(DialogTest, ARefusedRateKeepsTheNameAndCodeTypedWithIt) {
    ExpectMainWindow().Menu(309);
    // The first OK brings the number box and leaves the dialog open, yet the name and code typed
    // with it are stored; button 2 then closes the dialog without taking them back.
    host_.ExpectDialog("AKTWKURS")
        .Type(Rate::kName, "Dollar")
        .Type(Rate::kCode, "USD")
        .Type(Rate::kRate, "")
        .Press(1)
        .Check([](Window& w) { EXPECT_FALSE(w.Ended()); })
        .Press(2);
    host_.ExpectMessage(kNumberError);
    Run();
    const CurrencyTable& table = state().data.currencies;
    EXPECT_EQ(table.Name(1), "Dollar");
    EXPECT_EQ(table.Code(1), "USD");
    EXPECT_EQ(table.Rate(1), RoundToReal48(1.6135));
    EXPECT_EQ(TableOnDisk(dir_.File("Waehrung.W10")).Name(1), "Dollar");
}

TEST_F(DialogTest, AFailedWriteOfTheCurrencyFileIsReported) {
    // A directory where the file should be: it can be neither read nor replaced.
    std::filesystem::create_directory(dir_.File("Waehrung.W10"));
    ExpectMainWindow().Menu(309);
    host_.ExpectDialog("AKTWKURS").Type(Rate::kRate, "2").Press(1);
    // Escape ends the walk at row 2; the file is written after that, so the message comes last.
    host_.ExpectDialog("AKTWKURS").Escape();
    host_.ExpectMessage(
        Stop("Die Währungstabelle konnte nicht gespeichert werden.", "Datei-Fehler"));
    Run();
    // The rate typed in row 1 stays in use although the file could not take it.
    EXPECT_EQ(state().data.currencies.Rate(1), 2);
}

}  // namespace
}  // namespace falbrix::testing
