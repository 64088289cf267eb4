// GRUNDK, STAMM, OPTIONEN and PARA: capital (303), depot fees (306), master
// data (307), the portfolio's settings (502) and the program's (503).
#include <filesystem>

#include "dialog_fixture.h"
#include "dialogs/capital_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/program_settings_dialog.h"

namespace falbrix::testing {
namespace {

using Capital = dialogs::CapitalDialog;
using namespace dialogs::options;
using platform::DialogScript;
using platform::Window;

// Starts from the empty holding and sets just the three header amounts that commands 303 and 306
// work on.
PortfolioFileContent WithCapital(double capital, double liquidity, double fees) {
    PortfolioFileContent c = Holding({});
    c.portfolio.header.SetCapital(capital);
    c.portfolio.header.SetLiquidity(liquidity);
    c.portfolio.header.SetSumFees(fees);
    return c;
}

TEST_F(DialogTest, CapitalAndDepotFees) {
    struct Case {
        const char* name;
        int command;
        const char* typed;
        bool refused;
        double capital, liquidity, fees;
    };
    // Each row starts from capital 1500, liquidity 1000 and fees 20. Command 303 adds the amount
    // to capital and liquidity: -250.5 gives 1249.5 and 749.5. Command 306 takes it from the
    // liquidity and adds it to the fees: 12.5 gives 987.5 and 32.5, and the capital stays.
    // "1.000,00" is refused, not read as a thousand. The expected amounts are whole or end in a
    // half, so they are exact in binary and can be compared without a tolerance.
    const Case cases[] = {
        {"a withdrawal", 303, "-250,5", false, 1249.5, 749.5, 20},
        {"a deposit", 303, "1000,00", false, 2500, 2000, 20},
        {"points are decimal points", 303, "1.000,00", true, 1500, 1000, 20},
        {"empty", 303, "", true, 1500, 1000, 20},
        {"a depot fee", 306, "12.5", false, 1500, 987.5, 32.5},
        {"a negative fee raises the liquidity", 306, "-5", false, 1500, 1005, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(WithCapital(1500, 1000, 20)).Menu(c.command);
        // Held by reference, because a refused case adds one more step to this same script further
        // down.
        DialogScript& d = host_.ExpectDialog("GRUNDK").Type(Capital::kAmount, c.typed).Press(1);
        // A refused amount leaves the dialog open behind the message, so the script has to leave
        // it with button 2. The header must then hold its starting amounts.
        if (c.refused) {
            host_.ExpectMessage(kNumberError);
            d.Press(2);
        }
        RunIt();
        EXPECT_EQ(header().Capital(), c.capital);
        EXPECT_EQ(header().Liquidity(), c.liquidity);
        EXPECT_EQ(header().SumFees(), c.fees);
        EXPECT_TRUE(window().Modified());  // also after Cancel
    }
}

TEST_F(DialogTest, WhatTheCapitalAndFeeDialogsShow) {
    // Both commands open the same dialog, GRUNDK, so the labels and values tell them apart. The
    // scripts below answer in the order of the commands.
    StartWith(WithCapital(1000000, 0, 12.5)).Menu(303).Menu(306);
    // The amount field drops characters as they are typed: "12a-3,4" loses its letter but keeps
    // the minus in the middle. It sifts single characters and doesn't check that they form a
    // number; that is left to OK.
    host_.ExpectDialog("GRUNDK")
        .Check(Shows(Capital::kFirstLabel, "Akt. Grundkapital:"))
        .Check(Shows(Capital::kSecondLabel, "Liquidität:"))
        .Check(Shows(Capital::kInputLabel, "Einlage/Entnahme:"))
        .Check(Shows(Capital::kHint, "Entnahmen bitte mit Minuszeichen eingeben!"))
        .Check(Shows(Capital::kFirstValue, "1000000.00"))
        .Check(Shows(Capital::kSecondValue, "0.00"))
        .Type(Capital::kAmount, "12a-3,4")
        .Check(Shows(Capital::kAmount, "12-3,4"))
        .Press(2);
    // The fee dialog has one value to show, so the second label, the second value and the hint
    // must be blank, not left with the texts of the capital dialog.
    host_.ExpectDialog("GRUNDK")
        .Check(Shows(Capital::kFirstLabel, "Akt. Gebühren:"))
        .Check(Shows(Capital::kSecondLabel, ""))
        .Check(Shows(Capital::kInputLabel, "Neue Depotgebühr:"))
        .Check(Shows(Capital::kFirstValue, "12.50"))
        .Check(Shows(Capital::kSecondValue, ""))
        .Check(Shows(Capital::kHint, ""))
        .Press(2);
    RunIt();
}

TEST_F(DialogTest, MasterDataAreCopiedBackAsTyped) {
    StartWith(Holding({})).Menu(307);
    // The length limits work while typing and count characters, not bytes: the street keeps 34
    // characters although each "ß" takes two bytes in UTF-8, and the post code field keeps the
    // first 7, which cuts off " Hamburg".
    host_.ExpectDialog("STAMM")
        .Check(Shows(4201, "Anton"))
        .Check(Shows(4202, "Beispielmann"))
        .Check(Shows(4209, "12345678"))
        .Type(4201, "Änne")
        .Type(4203, "Große Straße 1234567890123456789012345")
        .Check(Shows(4203, "Große Straße 123456789012345678901"))  // 34 characters
        .Type(4204, "D-20000 Hamburg")
        .Check(Shows(4204, "D-20000"))
        .Press(1);
    RunIt();
    EXPECT_EQ(header().FirstName(), "Änne");
    EXPECT_EQ(header().Street(), "Große Straße 123456789012345678901");
    EXPECT_EQ(header().PostCode(), "D-20000");
    // Field 4202 was only looked at, so OK must bring its text back unchanged.
    EXPECT_EQ(header().LastName(), "Beispielmann");
    EXPECT_TRUE(window().Modified());
}

TEST_F(DialogTest, PercentagesPerKindShownAndStored) {
    // The header stores factors, the dialog shows percentages taken off: a sale factor of 0.99
    // appears as "1.00", a stop-loss factor of 0.85 as "15.0".
    PortfolioFileContent c = Holding({});
    c.portfolio.header.SetSaleFeeFactor(kShare, 0.99);
    c.portfolio.header.SetStopLossFactor(kShare, 0.85);
    StartWith(c).Menu(502).Menu(502);
    // The first OK meets "0,5" and is refused with the dialog still open; the second, with "0.5",
    // closes it. The amount field of the capital dialog does take a comma, so the two readers must
    // not be swapped.
    host_.ExpectDialog("OPTIONEN")
        .Check(Shows(kFeeShares, "1.00"))
        .Check(Shows(kFeeBonds, "1.50"))
        .Check(Shows(kStopShares, "15.0"))
        .Check(Shows(kStopBonds, "11.0"))
        .Check(IsVisible(kFeeOptions, false))
        .Check(IsVisible(kStopOptions, false))
        .Check([](Window& w) {
            EXPECT_TRUE(w.Checked(kMark));
            EXPECT_TRUE(w.Checked(kPromptOff));
        })
        .Type(kFeeShares, "0,5")  // read as it stands: the comma fails
        .Press(1)
        .Type(kFeeShares, "0.5")
        .Type(kStopBonds, "20")
        .Press(1);
    host_.ExpectMessage(kNumberError);
    // Opening the dialog again shows that the percentages are worked out anew from the stored
    // factors, in the same number of decimals.
    host_.ExpectDialog("OPTIONEN")
        .Check(Shows(kFeeShares, "0.50"))
        .Check(Shows(kStopBonds, "20.0"))
        .Press(2);
    RunIt();
    const PortfolioHeader& h = header();
    // A fee of 0.5 percent is stored as 1 - 0.005 = 0.995. That has no exact binary form, so the
    // expected value goes through the same Real48 rounding before the exact comparison.
    EXPECT_EQ(h.SaleFeeFactor(kShare), RoundToReal48(0.995));
    EXPECT_EQ(h.SaleFeeFactor(kOption), RoundToReal48(0.985));  // its hidden "1.50" read back
    EXPECT_EQ(h.StopLossFactor(kBond), RoundToReal48(0.8));
    // One field serves both kinds of bond: the 20 typed into kStopBonds gives 0.8 for zero-coupon
    // bonds too.
    EXPECT_EQ(h.StopLossFactor(kZeroCouponBond), RoundToReal48(0.8));
    EXPECT_EQ(h.StopLossFactor(kShare), RoundToReal48(0.85));
    EXPECT_TRUE(window().Modified());  // the portfolio's own settings changed
}

TEST_F(DialogTest, TheTradeCurrencyRearrangesAndWritesTheCurrencyTable) {
    // Reads the table when called, not when defined, so that the call after RunIt sees the final
    // state. Rows 0, 9 and 10 are the ones the three trade currencies occupy.
    const auto rates = [this] {
        const CurrencyTable& t = state().data.currencies;
        return std::make_tuple(t.Name(0), t.Rate(0), t.Name(9), t.Rate(9), t.Name(10), t.Rate(10));
    };
    StartWith(Holding({}))
        .Menu(502)
        .Check([this](Window&) {
            // Looked at between the two dialogs, while the franc is the trade currency. It has
            // moved to row 0 and the mark to row 9, while the schilling stays in row 10.
            const CurrencyTable& t = state().data.currencies;
            EXPECT_EQ(t.Name(0), "Schw. Franken");
            EXPECT_EQ(t.Rate(0), 1.0);  // the row keeps its rate: nothing is converted
            EXPECT_EQ(t.Name(9), "Deutsche Mark");
            EXPECT_EQ(t.Rate(9), 1.0);
            EXPECT_EQ(t.Name(10), "Öst. Schilling");
            EXPECT_EQ(header().TradeCurrency(), "SFR");
            // Loaded into a fresh table, so equality shows that OK itself wrote the file, before
            // the program ends.
            CurrencyTable onDisk;
            EXPECT_TRUE(LoadCurrencyTable(dir_.File("Waehrung.W10"), onDisk).ok);
            EXPECT_EQ(onDisk, t);
        })
        .Menu(502);
    // The franc's 1.1351 appears in neither row 0 nor row 9 while it is the trade currency, yet it
    // must be back once the mark is chosen again.
    const auto before = std::make_tuple(std::string("Deutsche Mark"), 1.0,
                                        std::string("Schw. Franken"), RoundToReal48(1.1351),
                                        std::string("Öst. Schilling"), RoundToReal48(0.1421));
    host_.ExpectDialog("OPTIONEN").Press(kFranc).Press(1);
    host_.ExpectDialog("OPTIONEN")
        .Check([](Window& w) { EXPECT_TRUE(w.Checked(kFranc)); })
        .Press(kMark)
        .Press(1);
    RunIt();
    EXPECT_EQ(rates(), before);
    EXPECT_EQ(header().TradeCurrency(), "DM");
    EXPECT_TRUE(window().Modified());
}

// The trade currency and the prompt are taken before the percentages are
// read: after a refused field and Cancel they stay taken.
TEST_F(DialogTest, ARefusedPercentageKeepsTheCurrencyAndThePromptTaken) {
    StartWith(Holding({})).Menu(502);
    // The first button press that ends input is the refused OK, the second is Cancel. What the
    // test looks for was therefore taken by the refused OK.
    host_.ExpectDialog("OPTIONEN")
        .Press(kFranc)
        .Press(kPromptOn)
        .Type(kFeeShares, "x")
        .Press(1)
        .Press(2);
    host_.ExpectMessage(kNumberError);
    RunIt();
    EXPECT_EQ(header().TradeCurrency(), "SFR");
    EXPECT_EQ(state().data.currencies.Name(0), "Schw. Franken");
    EXPECT_EQ(header().AccessPrompt(), 1);
}

TEST_F(DialogTest, ThePromptSwitchedOnStartsWithoutACodeAndKeepsALaterOne) {
    PortfolioFileContent c = Holding({Share("Siemens", 1, 1)});
    c.portfolio.header.SetAccessCodeBytes("ace");  // a code left from before
    // The code is set by command 103 after the prompt was switched on; the second 502 then
    // confirms the settings with the prompt already on, which must not clear it.
    StartWith(c).Menu(502).Menu(103).Menu(502).Press(21);
    host_.ExpectDialog("OPTIONEN").Press(kPromptOn).Press(1);
    // The new code is typed and then repeated. The script has no step that asks for the old "ace".
    host_.ExpectDialog("PASSW").Type(5200, "neu").Press(1);
    host_.ExpectDialog("PASSW").Type(5200, "neu").Press(1);
    host_.ExpectMessage(
        Information("Das neue Passwort wurde übernommen.", "Die Passworte stimmen überein."));
    // OK on the prompt that is already on, to change nothing else.
    host_.ExpectDialog("OPTIONEN").Press(1);
    host_.ExpectSaveFile("Datei speichern als...", path_);
    RunIt();
    EXPECT_EQ(header().AccessPrompt(), 1);
    EXPECT_NE(header().AccessCodeBytes(), "qomzu");

    // The code set is still asked for at the next load.
    ExpectMainWindow();
    host_.ExpectDialog("PASSW").Type(5200, "neu").Press(1);
    RunIt();
    // The one share is back, so the code typed once has opened the saved file.
    EXPECT_EQ(positions().Count(), 1);
}

TEST_F(DialogTest, UnchangedSettingsDoNotMarkThePortfolio) {
    StartWith(Holding({})).Menu(502).Menu(502);
    host_.ExpectDialog("OPTIONEN").Press(1);
    // Choosing the franc has no effect until OK: Cancel with no OK before it leaves both the
    // currency and the fee alone.
    host_.ExpectDialog("OPTIONEN").Press(kFranc).Type(kFeeShares, "3").Press(2);
    RunIt();
    EXPECT_FALSE(window().Modified());
    EXPECT_EQ(header().TradeCurrency(), "DM");
}

TEST_F(DialogTest, AFailedWriteOfTheRearrangedTableIsReported) {
    StartWith(Holding({}))
        .Check([this](Window&) {
            // A folder under the file's name makes the write fail whatever rights the user has.
            // The file must go first, as the folder can't be created over it, and this happens
            // after the start so that the program still loads its table.
            std::filesystem::remove(dir_.File("Waehrung.W10"));
            std::filesystem::create_directory(dir_.File("Waehrung.W10"));
        })
        .Menu(502);
    host_.ExpectDialog("OPTIONEN").Press(kSchilling).Press(1);
    host_.ExpectMessage(
        Stop("Die Währungstabelle konnte nicht gespeichert werden.", "Datei-Fehler"));
    RunIt();
    // The failed write is only reported; the rearranged table stays in memory.
    EXPECT_EQ(state().data.currencies.Name(0), "Öst. Schilling");
}

TEST_F(DialogTest, ProgramSettingsAreWrittenEvenOnCancel) {
    const auto settingsOnDisk = [this] {
        ProgramSettings s;
        // 9 is neither of the values expected below, so a load that leaves the field untouched
        // can't pass for a stored one.
        s.FontSize = 9;
        EXPECT_TRUE(LoadSettings(dir_.File("Falkonf.cfg"), s).ok);
        return s.FontSize;
    };
    // The file is removed first, so finding it after the first dialog proves that Cancel wrote it.
    // It holds 0: the choice of 5103 was dropped and the old setting written.
    ExpectMainWindow()
        .Check([this](Window&) { std::filesystem::remove(dir_.File("Falkonf.cfg")); })
        .Menu(503)
        .Check([&](Window&) { EXPECT_EQ(settingsOnDisk(), 0); })
        .Menu(503);
    host_.ExpectDialog("PARA")
        .Check([](Window& w) { EXPECT_TRUE(w.Checked(dialogs::ProgramSettingsDialog::kSmall)); })
        .Press(5103)
        .Press(2);
    host_.ExpectDialog("PARA").Press(5102).Press(1);
    Run();
    EXPECT_EQ(settingsOnDisk(), 1);
    EXPECT_EQ(state().data.settings.FontSize, 1);
    // Font size belongs to the program, so even OK leaves the portfolio unmarked.
    EXPECT_FALSE(window().Modified());
}

}  // namespace
}  // namespace falbrix::testing
