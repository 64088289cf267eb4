// The main window's updates over the internet on the scripted host, the
// fetcher module of the build against servers of the test on 127.0.0.1:
// the progress dialog run to its end or stopped after the first security,
// the summary box, the rates into the table, and the sources dialog with
// its entry dialog, its test of a source and its warning about http.
#include <filesystem>
#include <fstream>

#include "arithmetic/internet_update.h"
#include "data/currency_table.h"
#include "data/fetch.h"
#include "data/portfolio_file.h"
#include "data/real48.h"
#include "dialogs/price_sources_dialog.h"
#include "shell_fixture.h"
#include "support/http_test_server.h"
#include "support/internet_answers.h"
#include "support/run_tool.h"

namespace falbrix::testing {
namespace {

using platform::Window;

constexpr const char* kPricesCaption = "Kurse aus dem Internet aktualisieren";

std::function<void(Window&)> ModifiedIs(bool modified) {
    return [modified](Window& w) {
        EXPECT_EQ(static_cast<shell::MainWindow&>(w).Modified(), modified);
    };
}

// Members are set up before the constructor body runs, so the pointer handed to ShellTest names a
// finished fetcher. The archive path needs dir_, which the base has built by then. Tests put
// sources and settings into that archive before Run(), because the window reads them from there.
class InternetShellTest : public ShellTest {
  protected:
    InternetShellTest() { fetcher_ = &fetcher; }
    // A module that does not load stops the test here, as a fatal failure in SetUp keeps the body
    // from running. The served addresses share one host, so a limit per host counts them together;
    // 1000 a second keeps it from slowing the tests.
    void SetUp() override {
        ASSERT_TRUE(fetcher.Loaded()) << fetcher.Error();
        depot = WriteDepot("depot.fbq", PricedPortfolio());
        PutSettings(archive, {{internet_setting::kPerHostPerSecond, "1000"}});
    }
    // Opens a new handle on each call, so a test reads what was written and not what a window
    // still holds. ASSERT macros need a void function; a failed open is therefore recorded and
    // null is returned.
    std::unique_ptr<PriceArchive> OpenArchive() {
        std::string error;
        auto opened = PriceArchive::Open(archive, error);
        EXPECT_NE(opened, nullptr) << error;
        return opened;
    }

    const Fetcher fetcher{FALBRIX_FETCH_MODULE};
    TestHttpServer server;
    std::string depot;
    // The folder's archive: beside the currency file of the run.
    const std::string archive = dir_.File(kArchiveFileName);
};

// The window books what falbrix-cli import-prices books from the same files.
TEST_F(InternetShellTest, TheMenuBooksWhatImportingTheSameFilesBooks) {
    server.Serve("/wkn/515100.csv", TestAnswer::Ok(kBasfHistory));
    server.Serve("/sym/BA.csv", TestAnswer::Ok(kBoeingHistory));
    server.Serve("/liste.csv", TestAnswer::Ok(kPriceList));
    // The order matters. The first source is asked for all three securities and answers for
    // 515100, the second answers for 850471 under its symbol BA, and the list comes last and
    // prices 723610: 3 + 1 + 1 = 5 requests, 3 answered. A security already served is not asked
    // for again, so 515100 gets no line about a missing symbol, and a missing symbol costs no
    // request.
    PutSources(archive, {{0, "Börse", server.Url("/wkn/{WKN}.csv"), true},
                         {0, "Symbole", server.Url("/sym/{SYMBOL}.csv"), true},
                         {0, "Liste", server.Url("/liste.csv"), true}});
    ASSERT_TRUE(OpenArchive()->AssignSymbol("850471", "BA"));
    ExpectMainWindow().Press(22).Check(ModifiedIs(false)).Menu(212).Check(ModifiedIs(true));
    host_.ExpectOpenFile("Datei öffnen", depot);
    host_.ExpectDialog("FORTSCHR");
    host_.ExpectMessage(
        Information("3 Positionen haben einen neuen Kurs.\n"
                    "6 Kurse ins Kursarchiv übernommen.\n"
                    "3 von 5 Abfragen beantwortet.\n"
                    "Quelle Börse, WKN 850471: HTTP-Status 404\n"
                    "Quelle Börse, WKN 723610: HTTP-Status 404\n"
                    "Quelle Symbole, WKN 723610: kein Symbol bekannt",
                    kPricesCaption));
    Run();

    // The window has booked but not saved, so the depot file still holds the old prices and can
    // serve as the tool's starting point too.
    TempDir files;
    std::ofstream(files.File("basf.csv"), std::ios::binary) << kBasfHistory;
    std::ofstream(files.File("boeing.csv"), std::ios::binary) << kBoeingHistory;
    std::ofstream(files.File("liste.csv"), std::ios::binary) << kPriceList;
    std::filesystem::copy_file(depot, files.File("depot.fbq"));
    // A step reads what the step before saved, in the order of the sources above. The names of the
    // two history files hold no WKN, so --wkn supplies it; the list needs none.
    for (const char* step :
         {"depot.fbq basf.csv --wkn 515100 --save f1.fbq",
          "f1.fbq boeing.csv --wkn 850471 --save f2.fbq", "f2.fbq liste.csv --save f3.fbq"}) {
        const ToolResult imported =
            RunTool(FALBRIX_CLI, files, std::string("import-prices ") + step + " --today 16.12.26");
        ASSERT_EQ(imported.exitCode, 0) << step << ": " << imported.err;
    }
    PortfolioFileContent imported;
    ASSERT_TRUE(ReadPortfolioFile(files.File("f3.fbq"), 1, imported).ok());
    EXPECT_EQ(BookedPrices(state().data.content), BookedPrices(imported));
    // Equal results would also come out if both sides had booked nothing; the known close rules
    // that out.
    EXPECT_EQ(PriceOf(state().data.content, "515100"), RoundToReal48(kBasfClose));
}

TEST_F(InternetShellTest, WithoutAnActiveSourceNothingIsFetched) {
    // The address leads to the test's own server, so a request sent in spite of the inactive
    // source would show up in Requests().
    PutSources(archive, {{0, "Aus", server.Url("/{WKN}"), false}});
    ExpectMainWindow().Press(22).Menu(212).Check(ModifiedIs(false));
    host_.ExpectOpenFile("Datei öffnen", depot);
    host_.ExpectMessage(
        Exclamation("Es ist keine aktive Kursquelle eingetragen. Kursquellen werden unter "
                    "\"Einstellungen\", \"Kursquellen …\" eingetragen.",
                    kPricesCaption));
    Run();
    EXPECT_TRUE(server.Requests().empty());
}

// "Abbrechen" after the first security: its price stays booked, the
// portfolio counts as changed, and the others are never booked.
TEST_F(InternetShellTest, AbbrechenAfterTheFirstSecurityKeepsWhatArrived) {
    // Ten seconds is far longer than the script needs to press the button, so the other two
    // securities are still waiting when it does. Without the delay their answers could arrive
    // first, and the counts of 1 out of 3 would not hold.
    TestAnswer slow = TestAnswer::Ok(kPriceList);
    slow.delay = std::chrono::seconds(10);
    server.Serve("/515100", TestAnswer::Ok(kBasfHistory));
    server.Serve("/723610", slow);
    server.Serve("/850471", slow);
    PutSources(archive, {{0, "Börse", server.Url("/{WKN}"), true}});
    ExpectMainWindow().Press(22).Menu(212).Check(ModifiedIs(true));
    host_.ExpectOpenFile("Datei öffnen", depot);
    // The text checked after Idle() pins the moment of the cancel: one security is done. A press
    // before that could leave nothing booked.
    host_.ExpectDialog("FORTSCHR")
        .Idle()
        .Check([](Window& w) { EXPECT_EQ(w.Text(3401), "1 von 3 Wertpapiere"); })
        .Press(3403);
    host_.ExpectMessage(
        Information("1 Position hat einen neuen Kurs.\n"
                    "2 Kurse ins Kursarchiv übernommen.\n"
                    "1 von 3 Abfragen beantwortet.\n"
                    "Abgebrochen; was bis dahin vollständig ankam, ist gebucht.",
                    kPricesCaption));
    Run();
    EXPECT_EQ(PriceOf(state().data.content, "515100"), RoundToReal48(kBasfClose));
    EXPECT_EQ(PriceOf(state().data.content, "723610"), 650);
    EXPECT_EQ(PriceOf(state().data.content, "850471"), 150);
}

TEST_F(InternetShellTest, TheRatesGoIntoTheTableAndTheArchive) {
    server.Serve("/d.xml", TestAnswer::Ok(EcbDailyXml("2026-12-16", 1.0523)));
    server.Serve("/h.zip", TestAnswer::Ok(EcbHistoryZip()));
    PutSettings(archive, {{internet_setting::kEcbDaily, server.Url("/d.xml")},
                          {internet_setting::kEcbHistory, server.Url("/h.zip")}});
    // Auto-answer lets the box pass without a scripted text; the test reads it back from
    // Messages() and checks parts of it. No portfolio is loaded, as the rates do not need one.
    host_.SetAutoAnswer(true);
    ExpectMainWindow().Menu(314);
    host_.ExpectDialog("FORTSCHR");
    Run();
    ASSERT_EQ(host_.Messages().size(), 1u);
    const platform::MessageSpec& shown = host_.Messages().front();
    EXPECT_EQ(shown.caption, "Währungskurse aus dem Internet");
    EXPECT_EQ(shown.icon, platform::Icon::Information);
    EXPECT_EQ(shown.text.rfind("Kurse der Europäischen Zentralbank vom 16.12.2026 in DM\n", 0), 0u)
        << shown.text;
    EXPECT_NE(
        shown.text.find("\n12 Kurse ins Kursarchiv übernommen.\n2 von 2 Abfragen beantwortet."),
        std::string::npos)
        << shown.text;
    CurrencyTable written;
    ASSERT_TRUE(LoadCurrencyTable(dir_.File(kCurrencyFileName), written).ok);
    // The table rounds the quotient, hence the tolerance against the computed value. The file and
    // the window hold the same rounded number and must agree exactly.
    EXPECT_NEAR(written.Rate(1), 1.95583 / 1.0523, 1e-9);
    EXPECT_EQ(written.Rate(1), state().data.currencies.Rate(1));
    EXPECT_EQ(OpenArchive()->Rates("USD").size(), 4u);
}

std::function<void(Window&)> SourceLinesAre(std::vector<std::string> lines) {
    return [lines](Window& w) { EXPECT_EQ(w.Lines(3411), lines); };
}

// Sources are named, changed and deleted in QUELLEN, a symbol is set and
// a source tested; OK writes it all, Abbrechen nothing: the second run's
// deletion is gone in the third, which deletes for good.
TEST_F(InternetShellTest, TheSourcesDialogKeepsSourcesSymbolsAndAddresses) {
    server.Serve("/p/515100", TestAnswer::Ok(kBasfHistory));
    const std::string address = server.Url("/p/{WKN}");
    const std::string plainQuestion =
        "Die Adresse " + address +
        " beginnt mit http://: was sie liefert, kommt unverschlüsselt und kann unterwegs "
        "verändert werden. Trotzdem verwenden?";
    // The three Menu(504) steps take the three QUELLEN scripts below in turn. The portfolio stays
    // unmodified throughout, since sources, symbols and addresses are kept in the archive.
    ExpectMainWindow().Press(22).Menu(504).Menu(504).Menu(504).Check(ModifiedIs(false));
    host_.ExpectOpenFile("Datei öffnen", depot);
    // No step selects the new source in 3411, so the test at 3415 and the change at 3413 rely on
    // it being chosen once it is added; the test also needs the position selected in 3416. The ftp
    // address makes the first OK fail and leaves the dialog open with its other edits, which the
    // second OK then writes.
    host_.ExpectDialog("QUELLEN")
        .Check([](Window& w) {
            EXPECT_TRUE(w.Lines(3411).empty());
            EXPECT_EQ(w.Lines(3416),
                      (std::vector<std::string>{"BASF (515100), Symbol: keines",
                                                "Boeing (850471), Symbol: keines",
                                                "Siemens (723610), Symbol: keines"}));
            EXPECT_EQ(w.Text(3419), kDefaultEcbDaily);
            EXPECT_EQ(w.Text(3420), kDefaultEcbHistory);
        })
        .Press(3415)  // nothing chosen to test
        .Press(3412)
        .Check(SourceLinesAre({"Börse (aktiv): " + address}))
        .Select(3416, 0)
        .Type(3417, "BAS")
        .Press(3418)
        .Check([](Window& w) { EXPECT_EQ(w.Lines(3416)[0], "BASF (515100), Symbol: BAS"); })
        .Press(3415)
        .Press(3413)
        .Check(SourceLinesAre({"Börse (nicht aktiv): " + address}))
        .Type(3419, "ftp://spiegel.test/d.xml")
        .Press(1)
        .Type(3419, "https://spiegel.test/d.xml")
        .Press(1);
    host_.ExpectMessage(
        Exclamation("Bitte wählen Sie eine Kursquelle und eine Position.", "Kursquelle testen"));
    host_.ExpectDialog("QUELLE")
        .Check([](Window& w) { EXPECT_TRUE(w.Checked(3433)); })
        .Type(3431, "Börse")
        .Type(3432, address)
        .Press(1)  // "no" to the question keeps the dialog open
        .Press(1);
    // The refused question leaves the typed fields as they are, so the second OK needs no typing
    // and brings the same question again.
    host_.ExpectMessage(Question(plainQuestion, "Kursquelle"), platform::Answer::No);
    host_.ExpectMessage(Question(plainQuestion, "Kursquelle"), platform::Answer::Yes);
    host_.ExpectDialog("FORTSCHR");
    host_.ExpectMessage(
        Information("Quelle Börse, WKN 515100: Kurs 61,20 vom 15.12.26", "Kursquelle testen"));
    // The address as it was asks nothing again.
    host_.ExpectDialog("QUELLE")
        .Check([&](Window& w) {
            EXPECT_EQ(w.Text(3431), "Börse");
            EXPECT_EQ(w.Text(3432), address);
        })
        .Press(3433)
        .Press(1);
    host_.ExpectMessage(Exclamation(
        "Die Adressen der EZB müssen mit https:// (oder http://) beginnen.", "Kursquellen"));
    host_.ExpectDialog("QUELLEN")
        .Check(SourceLinesAre({"Börse (nicht aktiv): " + address}))
        .Check([](Window& w) { EXPECT_EQ(w.Lines(3416)[0], "BASF (515100), Symbol: BAS"); })
        .Select(3411, 0)
        .Press(3414)
        .Check(SourceLinesAre({}))
        .Press(2);
    // Yes takes the source out of the dialog's list alone; the archive changes at OK, which this
    // run does not press.
    host_.ExpectMessage(Question("Die Kursquelle Börse löschen?", "Kursquellen"),
                        platform::Answer::Yes);
    host_.ExpectDialog("QUELLEN")
        .Check(SourceLinesAre({"Börse (nicht aktiv): " + address}))
        .Select(3411, 0)
        .Press(3414)
        .Press(1);
    host_.ExpectMessage(Question("Die Kursquelle Börse löschen?", "Kursquellen"),
                        platform::Answer::Yes);
    Run();

    const auto kept = OpenArchive();
    EXPECT_TRUE(kept->Sources().empty());
    // Deleting the source leaves the symbol in place: it belongs to the security, not to a source.
    EXPECT_EQ(kept->IdentifiersOf("515100").symbol, "BAS");
    const InternetSettings settings = ReadInternetSettings(kept.get());
    EXPECT_EQ(settings.ecbDaily, "https://spiegel.test/d.xml");
    EXPECT_EQ(settings.ecbHistory, kDefaultEcbHistory);
    // Only the test asked the server.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/p/515100");
}

// A sealed portfolio's symbols go into its own archive after the sources
// went into the folder's: when only the second write fails, the message
// does not claim that nothing changed, and the dialog stays open.
TEST_F(InternetShellTest, ASymbolThatCannotBeWrittenIsNamedApartFromTheSources) {
    const auto folder = OpenArchive();
    std::string error;
    const std::string ownPath = dir_.File("eigen.db");
    // Two handles on one file play two programs. other begins a transaction and keeps it open
    // while the dialog runs, so own cannot write; the folder's archive is a separate file and is
    // not affected.
    auto own = PriceArchive::OpenOrCreate(ownPath, error);
    ASSERT_NE(own, nullptr) << error;
    auto other = PriceArchive::Open(ownPath, error);
    ASSERT_NE(other, nullptr) << error;
    ASSERT_TRUE(other->Begin());  // another program writes the own archive

    const PortfolioFileContent content = PricedPortfolio();
    const CurrencyTable currencies = CurrencyTable::Defaults();
    // The pair names the folder's archive first and the own one second, while HeldSecurities takes
    // them the other way round. Mind both orders when changing this call.
    dialogs::PriceSourcesDialog dialog(host_, nullptr, {folder.get(), own.get()},
                                       HeldSecurities(content, {own.get(), folder.get()}), fetcher,
                                       {}, content, currencies);
    // OK fails on the symbol, Cancel then leaves the dialog.
    host_.ExpectDialog("QUELLEN")
        .Press(3412)
        .Select(3416, 0)
        .Type(3417, "BAS")
        .Press(3418)
        .Press(1)
        .Press(2);
    // An https address raises no question about unencrypted transfer, so none is scripted.
    host_.ExpectDialog("QUELLE")
        .Type(3431, "Börse")
        .Type(3432, "https://kurse.test/{WKN}.csv")
        .Press(1);
    host_.ExpectMessage(
        Stop("Das Kursarchiv kann nicht geschrieben werden: es ist von einem "
             "anderen Programm gesperrt. Die Kursquellen sind gespeichert, die "
             "Symbole nicht.",
             "Kursquellen"));
    // The result is Cancel because the failed OK did not close the dialog. This test runs the
    // dialog on the host itself instead of through Run(), and so calls Verify() on its own.
    EXPECT_EQ(host_.RunModal(dialog), platform::kIdCancel);
    host_.Verify();

    // The source is there although the dialog ended with Cancel: the earlier OK wrote it, and the
    // failure on the symbol did not take it back.
    ASSERT_EQ(folder->Sources().size(), 1u);
    EXPECT_EQ(folder->Sources()[0].name, "Börse");
    // Ends the other program's transaction first, so that own is read with the lock gone.
    other->Rollback();
    EXPECT_EQ(own->IdentifiersOf("515100").symbol, "");
}

}  // namespace
}  // namespace falbrix::testing
