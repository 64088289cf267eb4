// The price list, the euro rates and the export from the main window's
// menus: what the user is asked and told, what is booked or written, and
// that a bad file changes nothing.
#include <filesystem>
#include <fstream>

#include "data/currency_table.h"
#include "platform/input_dialog.h"
#include "shell_fixture.h"
#include "support/run_tool.h"

namespace falbrix::testing {
namespace {

namespace id = shell::id;
using platform::Window;

// Siemens, BASF and a US share, each with its WKN.
PortfolioFileContent WithWkns() {
    PortfolioFileContent c;
    // All three shares start at a price of 650, so a later 650 shows that nothing was booked to
    // that share. Currency index 0 goes with DM, 1 with US$. The list on screen has another order:
    // the tests find 850471 at index 1 and 723610 at index 2, so adding or renaming a share can
    // shift those rows.
    const struct {
        const char* title;
        const char* wkn;
        std::int16_t currency;
    } shares[] = {{"Siemens", "723610", 0}, {"BASF", "515100", 0}, {"Boeing", "850471", 1}};
    for (const auto& s : shares) {
        Position p = Share(s.title, 100, 650);
        p.SetSecurityNo(s.wkn);
        p.SetCurrencyIndex(s.currency);
        c.portfolio.positions.SetAddMode();
        c.portfolio.positions.Put(p, true);
    }
    return c;
}

double PriceOf(const PortfolioFileContent& c, const std::string& title) {
    for (int i = 0; i < c.portfolio.positions.Count(); ++i)
        if (c.portfolio.positions.At(i).Title() == title)
            return c.portfolio.positions.At(i).CurrentPrice();
    // An unknown title records a failure that names it and yields 0, so the caller's comparison
    // and the rest of the test still run.
    ADD_FAILURE() << title;
    return 0;
}

// Makes a step that runs later, inside Run(), so the expected value is captured by copy. The cast
// is unchecked: attach the step to the main window's script, not to a dialog's.
std::function<void(Window&)> ModifiedIs(bool modified) {
    return [modified](Window& w) {
        EXPECT_EQ(static_cast<shell::MainWindow&>(w).Modified(), modified);
    };
}

// Two scripts interlock here. The main window's chain presses and picks menus; the host_
// expectations answer the dialogs and boxes this opens, in the order listed. The first file
// answers Press(22), the next four the four Menu(211) steps, so a new step in the chain needs its
// answer at the matching place below.
TEST_F(ShellTest, APriceListIsBookedAndTheRowsNotUsedAreNamed) {
    const std::string depot = WriteDepot("depot.fbq", WithWkns());
    std::ofstream(dir_.File("kurse.csv"), std::ios::binary)
        << ";\r\n\"WKN\";\"Akt. Kurs\";\"Datum\";\r\n"
           "\"723610\";\"700,50\";\"15.12.2026\";\r\n"
           "\"515100\";\"--\";\"--\";\r\n"
           "\"999999\";\"1,00\";\"15.12.2026\";\r\n";
    std::ofstream(dir_.File("leer.csv"), std::ios::binary) << "\r\n\r\n";
    std::ofstream(dir_.File("fremd.csv"), std::ios::binary) << "Name;Wert\r\nx;1\r\n";
    ExpectMainWindow()
        .Press(22)
        .Menu(211)  // the file that cannot be read: nothing booked
        .Check(ModifiedIs(false))
        .Menu(211)
        .Check(ModifiedIs(false))
        .Menu(211)  // cancelled in the file dialog
        .Check(ModifiedIs(false))
        .Menu(211)
        .Check(ModifiedIs(true))
        .Press(id::kViewPurchase + 1)  // the current prices
        .Check([](Window& w) {
            EXPECT_NE(w.Lines(id::kList)[2].find("700.50"), std::string::npos)
                << w.Lines(id::kList)[2];
        });
    host_.ExpectOpenFile("Datei öffnen", depot);
    host_.ExpectOpenFile("Kurse importieren", dir_.File("leer.csv"));
    host_.ExpectMessage(Stop("Die Datei ist leer. Es wurde nichts gebucht.", "Kurse importieren"));
    host_.ExpectOpenFile("Kurse importieren", dir_.File("fremd.csv"));
    host_.ExpectDialog("SPALTEN").Press(2);  // the columns not chosen: nothing booked
    host_.ExpectOpenFile("Kurse importieren", std::nullopt);
    host_.ExpectOpenFile("Kurse importieren", dir_.File("kurse.csv"));
    host_.ExpectMessage(
        Information("1 Position hat einen neuen Kurs.\n"
                    "2 Kurse ins Kursarchiv übernommen.\n"
                    "Zeile 4: Kurs fehlt",
                    "Kurse importieren"));
    Run();
    EXPECT_EQ(host_.FileProposals(),
              (std::vector<std::string>{"*.fbq", "*.csv", "*.csv", "*.csv", "*.csv"}));
    const PortfolioFileContent& now = state().data.content;
    // The expected value gets the Real48 rounding too, so plain equality does without a tolerance.
    // 650 is exact in that format and needs no rounding.
    EXPECT_EQ(PriceOf(now, "Siemens"), RoundToReal48(700.50));
    EXPECT_EQ(PriceOf(now, "BASF"), 650);
}

// A list without a header the reader knows opens SPALTEN on the cells of
// its most header-like row; one whose number form neither the file nor the
// prices tell opens it with the recognised columns chosen. The choice is
// what gets booked.
TEST_F(ShellTest, TheColumnDialogSettlesWhatTheListLeavesOpen) {
    const std::string depot = WriteDepot("depot.fbq", WithWkns());
    // A title line precedes the header, whose third cell is empty. The dialog still has to list
    // that cell, as Spalte 3, or the indexes of the cells after it would shift.
    std::ofstream(dir_.File("ohne.csv"), std::ios::binary) << "Depot 4711\r\n"
                                                              "Nummer;Name;;Wert;Whg\r\n"
                                                              "723610;Siemens;x;700,50;DM\r\n"
                                                              "850471;Boeing;x;45,00;US$\r\n";
    // 6.500 can mean 6500 or 6.5, and the price held for 515100, 650, is near neither, so the
    // number form stays open although the columns are recognised.
    std::ofstream(dir_.File("offen.csv"), std::ios::binary)
        << "WKN;Kurs;Datum\r\n515100;6.500;15.12.2026\r\n";
    ExpectMainWindow().Press(22).Menu(211).Menu(211).Check(ModifiedIs(true));
    host_.ExpectOpenFile("Datei öffnen", depot);
    host_.ExpectOpenFile("Kurse importieren", dir_.File("ohne.csv"));
    // The first OK comes with WKN and price chosen but no number form, so it draws the exclamation
    // below and leaves the dialog open. After 3205, the form with a decimal comma, and the
    // currency column, the second OK goes through and 700,50 is booked as 700.5.
    host_.ExpectDialog("SPALTEN")
        .Check([](Window& w) {
            const std::vector<std::string> cells = {"Nummer", "Name", "Spalte 3", "Wert", "Whg"};
            EXPECT_EQ(w.Lines(3201), cells);
            EXPECT_EQ(w.Lines(3202), cells);
            // 3201 and 3202 must be chosen and list the bare cells. 3203 and 3204 may stay empty
            // and begin with keine, so their indexes lie one higher: five cells give six entries,
            // and Whg, cell 4 counted from 0, is entry 5.
            ASSERT_EQ(w.Lines(3203).size(), 6u);
            EXPECT_EQ(w.Lines(3203)[0], "keine");
            EXPECT_EQ(w.Lines(3204)[5], "Whg");
            EXPECT_EQ(w.Selection(3201), -1);
            EXPECT_FALSE(w.Checked(3205) || w.Checked(3206));
        })
        .Select(3201, 0)
        .Select(3202, 3)
        .Press(1)  // no number form yet
        .Press(3205)
        .Select(3204, 5)
        .Press(1);
    host_.ExpectMessage(Exclamation(
        "Bitte wählen Sie die Spalten für WKN und Kurs und das Zahlenformat.", "Spalten zuordnen"));
    host_.ExpectMessage(
        Information("2 Positionen haben einen neuen Kurs.\n2 Kurse ins Kursarchiv übernommen.",
                    "Kurse importieren"));
    host_.ExpectOpenFile("Kurse importieren", dir_.File("offen.csv"));
    host_.ExpectDialog("SPALTEN")
        .Check([](Window& w) {
            EXPECT_EQ(w.Lines(3201), (std::vector<std::string>{"WKN", "Kurs", "Datum"}));
            EXPECT_EQ(w.Selection(3201), 0);
            EXPECT_EQ(w.Selection(3202), 1);
            // Datum is cell 2 counted from 0, plus one for keine. The fourth list rests on keine
            // because the file has no currency column.
            EXPECT_EQ(w.Selection(3203), 3);
            EXPECT_EQ(w.Selection(3204), 0);
            EXPECT_FALSE(w.Checked(3205) || w.Checked(3206));
        })
        .Press(3206)
        .Press(1);
    host_.ExpectMessage(
        Information("1 Position hat einen neuen Kurs.\n1 Kurs ins Kursarchiv übernommen.",
                    "Kurse importieren"));
    Run();
    const PortfolioFileContent& now = state().data.content;
    EXPECT_EQ(PriceOf(now, "Siemens"), RoundToReal48(700.50));
    EXPECT_EQ(PriceOf(now, "Boeing"), 45);
    EXPECT_EQ(PriceOf(now, "BASF"), 6.5);
}

// One security's price history: its file name names the security, else
// the user is asked until the answer is a WKN or an ISIN, and cancelling
// books nothing; a number form that stays open is one question.
TEST_F(ShellTest, APriceHistoryIsBookedToTheSecurityItsNameOrTheUserNames) {
    const std::string depot = WriteDepot("depot.fbq", WithWkns());
    // Both closes go into the archive, and the later day's, 700.50, becomes the position's price.
    // The decimal commas settle the number form, so the volume 1.000 raises no question.
    const std::string history =
        "Datum;Eröffnung;Hoch;Tief;Schluss;Volumen\r\n"
        "14.12.2026;680,00;695,00;678,00;690,00;1.000\r\n"
        "15.12.2026;690,00;705,00;688,00;700,50;1.200\r\n";
    std::ofstream(dir_.File("Kurse.csv"), std::ios::binary) << history;
    std::ofstream(dir_.File("Historie_515100.csv"), std::ios::binary) << history;
    std::ofstream(dir_.File("850471.csv"), std::ios::binary) << "Datum;Schluss\r\n"
                                                                "15.12.2026;6.500\r\n";
    // The first import is cancelled when asked for the security and must leave the portfolio
    // unchanged; the second goes through two input dialogs, as its first answer is refused. The
    // last two are judged by the prices after Run(), since the modified flag is already set by
    // then.
    ExpectMainWindow()
        .Press(22)
        .Menu(211)
        .Check(ModifiedIs(false))
        .Menu(211)
        .Check(ModifiedIs(true))
        .Menu(211)
        .Menu(211);
    host_.ExpectOpenFile("Datei öffnen", depot);
    host_.ExpectOpenFile("Kurse importieren", dir_.File("Kurse.csv"));
    host_.ExpectDialog("INPUTDIALOG").Press(2);
    host_.ExpectOpenFile("Kurse importieren", dir_.File("Kurse.csv"));
    host_.ExpectDialog("INPUTDIALOG").Type(platform::InputDialog::kEdit, "72361").Press(1);
    host_.ExpectMessage(
        Exclamation("\"72361\" ist weder eine WKN (6 Buchstaben und Ziffern) noch eine ISIN.",
                    "Kurse importieren"));
    // An ISIN in small letters is accepted. It carries the WKN inside, as de, 000, 723610 and the
    // check digit 1, and the prices land on the position with that WKN.
    host_.ExpectDialog("INPUTDIALOG").Type(platform::InputDialog::kEdit, "de0007236101").Press(1);
    host_.ExpectMessage(
        Information("1 Position hat einen neuen Kurs.\n"
                    "2 Kurse ins Kursarchiv übernommen.",
                    "Kurse importieren"));
    host_.ExpectOpenFile("Kurse importieren", dir_.File("Historie_515100.csv"));
    host_.ExpectMessage(
        Information("1 Position hat einen neuen Kurs.\n"
                    "2 Kurse ins Kursarchiv übernommen.",
                    "Kurse importieren"));
    host_.ExpectOpenFile("Kurse importieren", dir_.File("850471.csv"));
    // No picks the second form, where the point is decimal, so 6.500 is booked as 6.5; Yes would
    // make it 6500.
    host_.ExpectMessage(
        Question("Die Kurse der Kursgeschichte können als 1.234,56 oder als 1,234.56 "
                 "geschrieben sein (\"6.500\"). Sind sie als 1.234,56 geschrieben?",
                 "Kurse importieren"),
        platform::Answer::No);
    host_.ExpectMessage(
        Information("1 Position hat einen neuen Kurs.\n1 Kurs ins Kursarchiv übernommen.",
                    "Kurse importieren"));
    Run();
    const PortfolioFileContent& now = state().data.content;
    EXPECT_EQ(PriceOf(now, "Siemens"), RoundToReal48(700.50));
    EXPECT_EQ(PriceOf(now, "BASF"), RoundToReal48(700.50));
    EXPECT_EQ(PriceOf(now, "Boeing"), 6.5);
}

// Runs the import twice. After the file with the bad date the currency file must be byte for byte
// what it was; after the good one the open list must show the new rate without being loaded again.
TEST_F(ShellTest, EuroRatesUpdateTheTableItsFileAndTheList) {
    const std::string depot = WriteDepot("depot.fbq", WithWkns());
    // The file quotes units per euro, the table holds DM per unit, so a quote is turned round with
    // the fixed 1.95583 DM per euro: the dollar becomes 1.95583 / 1.0523 = 1.85862, the yen
    // 1.95583 / 161.54 = 0.0121074.
    std::ofstream(dir_.File("eurofxref.csv"))
        << "Date, USD, JPY, CHF, \n16 December 2026, 1.0523, 161.54, 0.9412, \n";
    std::ofstream(dir_.File("kaputt.csv")) << "Date, USD\nsoon\n";
    const std::string currencyFile = dir_.File("Waehrung.W10");
    // The checks capture these by reference and run inside Run(), so they have to outlive that
    // call, and the step that fills them must stay ahead of the first Menu(310).
    std::string boeingBefore, fileBefore;
    ExpectMainWindow()
        .Press(22)
        .Press(id::kViewPurchase + 1)
        .Check([&](Window& w) {
            boeingBefore = w.Lines(id::kList)[1];
            fileBefore = Slurp(currencyFile);
        })
        .Menu(310)
        .Check([&](Window&) { EXPECT_EQ(Slurp(currencyFile), fileBefore); })
        .Menu(310)
        .Check(ModifiedIs(false))  // the rates live in the currency file
        .Check([&](Window& w) {
            EXPECT_NE(w.Lines(id::kList)[1], boeingBefore);
            EXPECT_NE(w.Lines(id::kList)[1].find("1.8586"), std::string::npos)
                << w.Lines(id::kList)[1];
        });
    host_.ExpectOpenFile("Datei öffnen", depot);
    host_.ExpectOpenFile("Währungskurse importieren", dir_.File("kaputt.csv"));
    host_.ExpectMessage(
        Stop("Zeile 2: \"soon\" ist kein Datum. Die Währungstabelle wurde nicht "
             "geändert.",
             "Währungskurse importieren"));
    host_.ExpectOpenFile("Währungskurse importieren", dir_.File("eurofxref.csv"));
    host_.ExpectMessage(
        Information("Kurse der Europäischen Zentralbank vom 16.12.2026 in DM\n"
                    "Aktualisiert (3):\n"
                    "  US$: 1,6135 -> 1,85862\n"
                    "  Yen: 0,01267 -> 0,0121074\n"
                    "  SFR: 1,1351 -> 2,07802\n"
                    "Fester Kurs zum Euro (6):\n"
                    "  FF: 0,298164\n"
                    "  SP: 0,0117548\n"
                    "  IL: 0,0010101\n"
                    "  ÖS: 0,142136\n"
                    "  HG: 0,887517\n"
                    "  BF: 0,0484838\n"
                    "Unverändert, nicht in der Datei (3): Au$, Ca$, BP",
                    "Währungskurse importieren"));
    Run();
    CurrencyTable written;
    ASSERT_TRUE(LoadCurrencyTable(currencyFile, written).ok);
    // Loading the file afresh shows that the disk and the running window hold the same table.
    EXPECT_EQ(written, state().data.currencies);
    EXPECT_EQ(written.Rate(1), RoundToReal48(1.95583 / 1.0523));
}

// The positions in both forms and the sold records: the dialog's choice,
// the file proposed beside the portfolio, the question before a file is
// replaced, and the messages for nothing to export.
TEST_F(ShellTest, TheExportWritesWhatTheDialogChose) {
    const std::string depot = WriteDepot("depot.fbq", WithWkns());
    const std::string csv = dir_.File("depot_Posten.csv");
    ExpectMainWindow()
        .Menu(311)  // nothing loaded: no positions
        .Press(22)
        .Menu(311)
        .Menu(311)  // cancelled
        .Menu(311)  // international, over the first file after Ja
        .Menu(311)  // no sold records
        .Check(ModifiedIs(false));
    // The empty portfolio is noticed after OK in the dialog but before a file is asked for, so
    // this run adds nothing to FileProposals(). The same holds for the sold records at the end.
    host_.ExpectDialog("EXPORT").Press(1);
    host_.ExpectMessage(Exclamation("Keine Wertpapiere im Depot!", "Exportieren"));
    host_.ExpectOpenFile("Datei öffnen", depot);
    host_.ExpectDialog("EXPORT")
        .Check([](Window& w) {
            EXPECT_TRUE(w.Checked(3110));
            EXPECT_TRUE(w.Checked(3112));
        })
        .Press(1);
    // The answer has no extension, and the message names the file with .csv, so the export adds
    // it. No question comes here because the file does not exist yet; the next export finds it and
    // has to ask.
    host_.ExpectSaveFile("Exportieren", dir_.File("depot_Posten"));
    host_.ExpectMessage(Information(
        "Es wurden 3 Wertpapierposten in die Datei " + csv + " exportiert.", "Exportieren"));
    host_.ExpectDialog("EXPORT").Press(2);
    host_.ExpectDialog("EXPORT").Press(3113).Press(1);
    host_.ExpectSaveFile("Exportieren", csv);
    host_.ExpectMessage(
        Question("Die Datei " + csv + " existiert bereits. Soll sie ersetzt werden?",
                 "Exportieren"),
        platform::Answer::Yes);
    host_.ExpectMessage(Information(
        "Es wurden 3 Wertpapierposten in die Datei " + csv + " exportiert.", "Exportieren"));
    host_.ExpectDialog("EXPORT").Press(3111).Press(1);
    host_.ExpectMessage(Exclamation("Keine Transaktionen im Depot!", "Exportieren"));
    Run();
    EXPECT_EQ(host_.FileProposals(), (std::vector<std::string>{"*.fbq", csv, csv}));
    // Both exports went to the same path, so what is read here is the second one, in the
    // international form: the commas in the header show that the first file was replaced.
    const std::string written = Slurp(csv);
    EXPECT_TRUE(written.starts_with("Titel,Titel 2,WKN,")) << written.substr(0, 40);
    EXPECT_NE(written.find("\r\nBoeing,,850471,,Aktie,US$,100,05.03.93,650,"), std::string::npos)
        << written;
}

}  // namespace
}  // namespace falbrix::testing
