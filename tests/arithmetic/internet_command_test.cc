// falbrix-cli update-prices and update-rates, and play's drive of the
// sources dialog and the progress dialog, run as a user runs them against
// servers of the test on 127.0.0.1: the exit status, the summary on stderr,
// what is saved, and that an update books what importing the same files
// books.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arithmetic/internet_update.h"
#include "cli_sample.h"
#include "data/portfolio_file.h"
#include "data/real48.h"
#include "data/startup.h"
#include "support/http_test_server.h"
#include "support/internet_answers.h"

namespace falbrix {
namespace {

using testing::RunCli;
using testing::TestAnswer;
using testing::TestHttpServer;

// Nothing in the text is escaped, so it must hold no apostrophe itself. The addresses here carry
// braces such as {WKN} that have to reach the tool unchanged.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Reduces a saved portfolio to its booked prices, so that two files can be compared by these
// alone. A failed read is reported with the path but does not stop the test, which then goes on
// with whatever content holds.
std::vector<std::string> Booked(const std::string& path) {
    PortfolioFileContent content;
    EXPECT_TRUE(ReadPortfolioFile(path, 1, content).ok()) << path;
    return testing::BookedPrices(content);
}

// Gives each test its own folder and its own server. File names in a command line are relative to
// dir_, so "net.db" there and dir_.File("net.db") mean the same archive.
class InternetCommand : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so the tests may rely on depot.fbq
    // being there.
    void SetUp() override {
        ASSERT_TRUE(
            WritePortfolioFile(dir_.File("depot.fbq"), FileVersion{}, testing::PricedPortfolio()));
        // The per-host limit would only slow the tests down.
        testing::PutSettings(dir_.File("net.db"), {{internet_setting::kPerHostPerSecond, "1000"}});
        // Only 515100 has an answer under /wkn/ and only BA under /sym/. A path that is not served
        // yields HTTP status 404, and the tests use this for their partial failures.
        server_.Serve("/wkn/515100.csv", TestAnswer::Ok(testing::kBasfHistory));
        server_.Serve("/sym/BA.csv", TestAnswer::Ok(testing::kBoeingHistory));
        server_.Serve("/liste.csv", TestAnswer::Ok(testing::kPriceList));
    }
    // Binary mode keeps the bytes as given on every platform. The stream is a temporary that
    // closes at the end of the statement, so the file is complete before the tool reads it.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_.File(name), std::ios::binary) << text;
    }
    // The order counts: messages number the sources as given, so "Quelle 2" is the one asked by
    // symbol. The list's address has no placeholder and is asked once for the whole portfolio. The
    // leading blank lets the result be appended straight to a command.
    std::string Sources() const {
        return " --source " + Quoted(server_.Url("/wkn/{WKN}.csv")) + " --source " +
               Quoted(server_.Url("/sym/{SYMBOL}.csv")) + " --source " +
               Quoted(server_.Url("/liste.csv"));
    }

    testing::TempDir dir_;
    TestHttpServer server_;
};

// By WKN, by symbol and from a list, the prices booked and saved are those
// import-prices books from the same files, one after the other.
TEST_F(InternetCommand, AnUpdateBooksWhatImportingTheSameFilesBooks) {
    // Five queries go out: three by WKN to source 1, one for the symbol BA to source 2 and one for
    // the list. 723610 has no symbol, so source 2 is not queried for it; it gets a message but
    // does not count among the five.
    const testing::ToolResult r =
        RunCli(dir_, "update-prices depot.fbq" + Sources() +
                         " --assign-symbol 850471=BA --archive net.db --today 16.12.26"
                         " --save net.fbq");
    // Siemens and Boeing are not at the first source: 3 of 5 answered.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    // The whole text is compared, so the order of the messages and the absence of further ones are
    // checked too.
    EXPECT_EQ(r.err,
              "3 Positionen haben einen neuen Kurs.\n"
              "6 Kurse ins Kursarchiv übernommen.\n"
              "3 von 5 Abfragen beantwortet.\n"
              "Quelle 1, WKN 850471: HTTP-Status 404\n"
              "Quelle 1, WKN 723610: HTTP-Status 404\n"
              "Quelle 2, WKN 723610: kein Symbol bekannt\n");

    Write("basf.csv", testing::kBasfHistory);
    Write("boeing.csv", testing::kBoeingHistory);
    Write("liste.csv", testing::kPriceList);
    // Each step reads the portfolio the step before it saved, in the order of the sources above,
    // so f3.fbq holds the effect of all three. The histories need --wkn to name their position;
    // the list goes without. The separate file.db matters: in net.db the update's prices are
    // already archived, and a newer archived price keeps an import from changing the position.
    for (const char* step :
         {"depot.fbq basf.csv --wkn 515100 --save f1.fbq",
          "f1.fbq boeing.csv --wkn 850471 --save f2.fbq", "f2.fbq liste.csv --save f3.fbq"}) {
        const testing::ToolResult imported = RunCli(
            dir_, std::string("import-prices ") + step + " --archive file.db --today 16.12.26");
        ASSERT_EQ(imported.exitCode, 0) << step << ": " << imported.err;
    }
    const std::vector<std::string> booked = Booked(dir_.File("net.fbq"));
    EXPECT_EQ(booked, Booked(dir_.File("f3.fbq")));
    // Without this the comparison above would also pass if neither way had booked anything.
    EXPECT_NE(booked, Booked(dir_.File("depot.fbq")));

    // The symbol is kept, so the next update asks by it again.
    std::string error;
    auto archive = PriceArchive::Open(dir_.File("net.db"), error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_EQ(archive->IdentifiersOf("850471").symbol, "BA");
    EXPECT_EQ(archive->Prices("515100").size(), 2u);
}

// Status 0 means all queries were answered, 2 only some, and 1 none or a refused command. The
// portfolio is saved with 0 and 2 but not with 1.
TEST_F(InternetCommand, TheExitStatusTellsHowMuchWasAnswered) {
    // A second server that knows all three securities, for the cases in which no query may fail.
    // The fixture's server answers just one of the three by WKN, which gives "1 von 3".
    TestHttpServer all;
    for (const char* wkn : {"515100", "723610", "850471"})
        all.Serve(std::string("/") + wkn, TestAnswer::Ok(testing::kBasfHistory));
    struct Case {
        std::string args;
        int exit;
        std::string err;  // a line of stderr
        bool saved;
    };
    // The case without --source fails because net.db holds settings but no sources. The one with
    // {SYMBOL} fails because no position has a symbol yet, so there is nothing to ask.
    const Case cases[] = {
        {" --source " + Quoted(all.Url("/{WKN}")), 0, "3 von 3 Abfragen beantwortet.", true},
        {" --source " + Quoted(server_.Url("/wkn/{WKN}.csv")), 2, "1 von 3 Abfragen beantwortet.",
         true},
        {" --source " + Quoted(server_.Url("/nichts/{WKN}")), 1,
         "Quelle 1, WKN 515100: HTTP-Status 404", false},
        {"", 1, "Es ist keine aktive Kursquelle eingetragen.", false},
        {" --source " + Quoted(server_.Url("/{SYMBOL}")), 1,
         "Quelle 1, WKN 723610: kein Symbol bekannt", false},
        {" --source ftp://127.0.0.1/x", 1,
         "falbrix-cli: --source takes an address beginning with https:// or http://, not "
         "ftp://127.0.0.1/x",
         false},
        {" --source " + Quoted(all.Url("/{WKN}")) + " --assign-symbol 999999=X", 1,
         "falbrix-cli: --assign-symbol 999999=X: no position has the WKN 999999", false},
        {" --source " + Quoted(all.Url("/{WKN}")) + " --assign-symbol 515100", 1,
         "falbrix-cli: --assign-symbol takes WKN=SYMBOL, not 515100", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The cases share one folder; a file left by an earlier case would look like a save by one
        // that must not save.
        std::filesystem::remove(dir_.File("out.fbq"));
        const testing::ToolResult r =
            RunCli(dir_, "update-prices depot.fbq" + c.args + " --archive net.db --save out.fbq");
        EXPECT_EQ(r.exitCode, c.exit) << r.err;
        // The added line end makes the expected text reach to the end of its line, while the other
        // lines of stderr stay free.
        EXPECT_NE(r.err.find(c.err + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(std::filesystem::exists(dir_.File("out.fbq")), c.saved);
    }
}

// Every price arrived and is saved, but an archive that is no archive
// lacks them: the update is not complete.
TEST_F(InternetCommand, AnArchiveThatCannotTakeThePricesMakesTheExitTwo) {
    TestHttpServer all;
    for (const char* wkn : {"515100", "723610", "850471"})
        all.Serve(std::string("/") + wkn, TestAnswer::Ok(testing::kBasfHistory));
    Write("kaputt.db", "keine Datenbank, nur Text\n");
    const testing::ToolResult r =
        RunCli(dir_, "update-prices depot.fbq --source " + Quoted(all.Url("/{WKN}")) +
                         " --archive kaputt.db --today 16.12.26 --save out.fbq");
    // All three queries were answered, so the 2 comes from the archive alone.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("3 von 3 Abfragen beantwortet.\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Kursarchiv"), std::string::npos) << r.err;
    EXPECT_NE(Booked(dir_.File("out.fbq")), Booked(dir_.File("depot.fbq")));
}

// Without --source the archive's active sources are asked, under the
// archive's bounds: a slow answer past a shortened bound is a row.
TEST_F(InternetCommand, TheArchiveGivesTheSourcesAndTheBounds) {
    // Ten seconds is far beyond the bound of 300 ms set below, so the timeout does not depend on
    // the speed of the machine.
    TestAnswer slow = TestAnswer::Ok(testing::kBasfHistory);
    slow.delay = std::chrono::seconds(10);
    server_.Serve("/langsam/515100", slow);
    // The last field says whether a source is active. "Aus" is inactive, and a request to its path
    // would show up in the server's record.
    testing::PutSources(dir_.File("net.db"), {{0, "Aus", server_.Url("/aus/{WKN}"), false},
                                              {0, "Langsam", server_.Url("/langsam/{WKN}"), true},
                                              {0, "Liste", server_.Url("/liste.csv"), true}});
    testing::PutSettings(dir_.File("net.db"), {{internet_setting::kAnswerTimeoutMs, "300"}});
    const testing::ToolResult r =
        RunCli(dir_, "update-prices depot.fbq --archive net.db --save out.fbq");
    // The list was answered and the queries by WKN were not, so the update is partial and still
    // saves.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("Quelle Langsam, WKN 515100: Zeitüberschreitung\n"), std::string::npos)
        << r.err;
    // rfind with position 0 matches only at the start of the target, which makes it a test for the
    // prefix.
    for (const auto& request : server_.Requests())
        EXPECT_EQ(request.target.rfind("/aus/", 0), std::string::npos) << request.target;
    PortfolioFileContent saved;
    ASSERT_TRUE(ReadPortfolioFile(dir_.File("out.fbq"), 1, saved).ok());
    // The comparison is exact, so the expected price is first rounded as Real48 rounds it; 55 is a
    // small whole number and needs no rounding.
    EXPECT_EQ(testing::PriceOf(saved, "723610"), RoundToReal48(testing::kSiemensListed));
    EXPECT_EQ(testing::PriceOf(saved, "515100"), 55);
}

TEST_F(InternetCommand, UpdateRatesFetchesTheHistoryOnlyWhenTheArchiveNeedsIt) {
    ASSERT_TRUE(SaveCurrencyTable(dir_.File("w.W10"), CurrencyTable::Defaults()));
    server_.Serve("/d.xml", TestAnswer::Ok(testing::EcbDailyXml("2026-12-16", 1.0523)));
    server_.Serve("/h.zip", TestAnswer::Ok(testing::EcbHistoryZip()));
    const std::string urls =
        " --url " + Quoted(server_.Url("/d.xml")) + " --hist-url " + Quoted(server_.Url("/h.zip"));
    // Counts over the server's whole life, so a count that is still 1 after the second run means
    // that run did not fetch the history.
    const auto histories = [&] {
        int n = 0;
        for (const auto& request : server_.Requests()) n += request.target == "/h.zip";
        return n;
    };
    // The archive has no rates yet, so both files are fetched, which makes two queries.
    testing::ToolResult r = RunCli(
        dir_, "update-rates" + urls + " --currencies w.W10 --archive net.db --today 16.12.26");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Kurse der Europäischen Zentralbank vom 16.12.2026 in DM\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("12 Kurse ins Kursarchiv übernommen.\n2 von 2 Abfragen beantwortet.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(histories(), 1);
    CurrencyTable written;
    ASSERT_TRUE(LoadCurrencyTable(dir_.File("w.W10"), written).ok);
    // The table is in DM: 1.95583 DM per Euro divided by 1.0523 US$ per Euro gives about 1.8586 DM
    // per US$.
    EXPECT_NEAR(written.Rate(1), 1.95583 / 1.0523, 1e-9);

    // The archive has the rates now: the daily file alone, from the
    // addresses the archive's settings name.
    testing::PutSettings(dir_.File("net.db"),
                         {{internet_setting::kEcbDaily, server_.Url("/d.xml")},
                          {internet_setting::kEcbHistory, server_.Url("/h.zip")}});
    // No --url is given, so this run also shows that the addresses come from the archive's
    // settings.
    r = RunCli(dir_, "update-rates --currencies w.W10 --archive net.db --today 17.12.26");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("1 von 1 Abfrage beantwortet.\n"), std::string::npos) << r.err;
    EXPECT_EQ(histories(), 1);
}

TEST_F(InternetCommand, UpdateRatesExitsByWhatArrived) {
    server_.Serve("/d.xml", TestAnswer::Ok(testing::EcbDailyXml("2026-12-16", 1.0523)));
    server_.Serve("/h.zip", TestAnswer::Ok(testing::EcbHistoryZip()));
    struct Case {
        std::string args;
        int exit;
        std::string err;
        bool written;
    };
    const std::string daily = Quoted(server_.Url("/d.xml")),
                      history = Quoted(server_.Url("/h.zip"));
    const std::string missing = Quoted(server_.Url("/fehlt"));
    // If just the daily file is missing, the history alone still brings rates: the table is
    // written and the status is 2. If both are missing the status is 1 and the table stays as it
    // was.
    const Case cases[] = {
        {" --url " + missing + " --hist-url " + history, 2, "EZB, Tageskurse: HTTP-Status 404",
         true},
        {" --url " + missing + " --hist-url " + missing, 1, "EZB, Kursgeschichte: HTTP-Status 404",
         false},
        {" --url " + daily + " stray", 1, "falbrix-cli: unexpected argument stray", false},
        {" --url file:///etc/passwd", 1,
         "falbrix-cli: --url takes an address beginning with https:// or http://", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // A new folder for each case, since rates archived by one case would make the history
        // unnecessary in the next.
        testing::TempDir dir;
        ASSERT_TRUE(SaveCurrencyTable(dir.File("w.W10"), CurrencyTable::Defaults()));
        const std::string before = testing::Slurp(dir.File("w.W10"));
        const testing::ToolResult r =
            RunCli(dir, "update-rates" + c.args + " --currencies w.W10 --today 16.12.26");
        EXPECT_EQ(r.exitCode, c.exit) << r.err;
        EXPECT_NE(r.err.find(c.err + "\n"), std::string::npos) << r.err;
        // Compares the contents, so "written" means that the table changed.
        EXPECT_EQ(testing::Slurp(dir.File("w.W10")) != before, c.written);
    }
}

// play names a source in QUELLEN (the http address confirmed once), then
// stops the update after its first security in FORTSCHR: that one is booked
// and saved.
TEST_F(InternetCommand, PlayDrivesTheSourcesAndTheProgressDialogs) {
    // The first security answers at once and the other two are held back, so the stop falls
    // between them.
    TestAnswer slow = TestAnswer::Ok(testing::kBasfHistory);
    slow.delay = std::chrono::seconds(10);
    server_.Serve("/p/515100", TestAnswer::Ok(testing::kBasfHistory));
    server_.Serve("/p/723610", slow);
    server_.Serve("/p/850471", slow);
    // The script run names no archive, so the settings have to go into the one with the default
    // name in the portfolio's folder.
    testing::PutSettings(dir_.File(kArchiveFileName),
                         {{internet_setting::kPerHostPerSecond, "1000"}});
    const std::string address = server_.Url("/p/{WKN}");
    // Pressing 3412 in QUELLEN opens QUELLE, whose steps stand in the entry after it. In FORTSCHR
    // the wait must come before 3403, or the update could be stopped before anything had arrived.
    Write("skript.json",
          R"([
  {"menu": 504},
  {"dialog": "QUELLEN", "do": [{"press": 3412}, {"press": 1}]},
  {"dialog": "QUELLE", "do": [{"type": [3431, "Börse"]}, {"type": [3432, ")" +
              address + R"("]}, {"press": 1}]},
  {"message": "yes"},
  {"menu": 212},
  {"dialog": "FORTSCHR", "do": [{"wait": 1}, {"press": 3403}]},
  {"message": "ok", "text": "1 Position hat einen neuen Kurs.\n2 Kurse ins Kursarchiv übernommen.\n1 von 3 Abfragen beantwortet.\nAbgebrochen; was bis dahin vollständig ankam, ist gebucht."}
])");
    const testing::ToolResult r =
        RunCli(dir_, "play depot.fbq skript.json --today 16.12.26 --save out.fbq");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.out,
              "dialog QUELLEN\n"
              "dialog QUELLE\n"
              "message Kursquelle (question): Die Adresse " +
                  address +
                  " beginnt mit http://: was sie liefert, kommt unverschlüsselt und kann "
                  "unterwegs verändert werden. Trotzdem verwenden?\n"
                  "dialog FORTSCHR\n"
                  "message Kurse aus dem Internet aktualisieren (information): 1 Position hat "
                  "einen neuen Kurs.\n"
                  "2 Kurse ins Kursarchiv übernommen.\n"
                  "1 von 3 Abfragen beantwortet.\n"
                  "Abgebrochen; was bis dahin vollständig ankam, ist gebucht.\n");
    PortfolioFileContent saved;
    ASSERT_TRUE(ReadPortfolioFile(dir_.File("out.fbq"), 1, saved).ok());
    EXPECT_EQ(testing::PriceOf(saved, "515100"), RoundToReal48(testing::kBasfClose));
    // Its answer was still held back at the stop, so the old price stays.
    EXPECT_EQ(testing::PriceOf(saved, "723610"), 650);
    std::string error;
    auto archive = PriceArchive::Open(dir_.File(kArchiveFileName), error);
    ASSERT_NE(archive, nullptr) << error;
    const std::vector<PriceSourceEntry> sources = archive->Sources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].name, "Börse");
    // The address is kept as typed, with {WKN} not yet replaced, so it serves for every security.
    EXPECT_EQ(sources[0].urlTemplate, address);
}

}  // namespace
}  // namespace falbrix
