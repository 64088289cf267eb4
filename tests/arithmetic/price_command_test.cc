// falbrix-cli import-prices, run as a user runs it: the summary, the exit
// code, and what --save writes or leaves alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "arithmetic/save_load.h"
#include "cli_sample.h"
#include "data/portfolio_file.h"
#include "support/child_process.h"
#include "support/run_tool.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::RunCli;
using testing::WknSample;

// Returns the first position with this WKN, or nullptr if there is none. The pointer points into
// c, so it stays good while c lives and its positions are left as they are.
const Position* Find(const PortfolioFileContent& c, const std::string& wkn) {
    for (int i = 0; i < c.portfolio.positions.Count(); ++i)
        if (c.portfolio.positions.At(i).SecurityNo() == wkn) return &c.portfolio.positions.At(i);
    return nullptr;
}

// Google Test builds a new fixture for each test, so every test starts with an empty folder and a
// depot.fbq of its own, written from WknSample(). The tests rely on that sample holding 723610 and
// 850471, the latter at a price of 40.
struct PriceCommand : ::testing::Test {
    // EXPECT and not ASSERT: a fatal assertion returns from its function, which does not compile
    // in a constructor.
    PriceCommand() { EXPECT_TRUE(WritePortfolioFile(file, FileVersion{}, WknSample())); }
    void WriteCsv(const std::string& name, const std::string& text) const {
        // Binary mode keeps the line ends and NUL bytes of the text as given. The unnamed stream
        // is closed at the end of the statement, so the list is complete on disk before the tool
        // is started.
        std::ofstream(dir.File(name), std::ios::binary) << text;
    }
    // Must stay declared before file: members are initialised in this order, and file takes its
    // path from dir.
    testing::TempDir dir;
    const std::string file = dir.File("depot.fbq");
};

TEST_F(PriceCommand, SavesTheBookedPricesAndLeavesFileAlone) {
    WriteCsv("kurse.csv",
             "WKN;Kurs;Datum\n"
             "723610;700,00;10.03.1994\n"
             "850471;45,50;09.03.1994\n");
    // The bytes before any run; a run that saves under another name, and one without --save, must
    // both leave them as they are.
    const std::string before = testing::Slurp(file);
    const testing::ToolResult r =
        RunCli(dir, "import-prices depot.fbq kurse.csv --today 15.03.94 --save out.fbq");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The summary goes to the error stream, and standard output stays empty even when the import
    // succeeds.
    EXPECT_EQ(r.err,
              "2 Positionen haben einen neuen Kurs.\n"
              "2 Kurse ins Kursarchiv übernommen.\n");
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(testing::Slurp(file), before);

    PortfolioFileContent saved;
    ASSERT_TRUE(ReadPortfolioFile(dir.File("out.fbq"), 1, saved).ok());
    const Position* siemens = Find(saved, "723610");
    const Position* boeing = Find(saved, "850471");
    // Fatal, since the checks below dereference both pointers.
    ASSERT_TRUE(siemens && boeing);
    EXPECT_EQ(siemens->CurrentPrice(), 700);
    EXPECT_EQ(siemens->HighPrice(), 700);
    EXPECT_EQ(siemens->HighDate(), "10.03.94");  // the row's date, not today
    // 45,50 is read with a decimal comma; 45.5 has an exact binary form, so comparing with
    // EXPECT_EQ is sound here.
    EXPECT_EQ(boeing->CurrentPrice(), 45.5);
    EXPECT_EQ(boeing->HighDate(), "09.03.94");

    // Without --save the summary is the same and nothing is written.
    const testing::ToolResult dry = RunCli(dir, "import-prices depot.fbq kurse.csv");
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(dry.err, r.err);
    EXPECT_EQ(testing::Slurp(file), before);
}

TEST_F(PriceCommand, RowsNotUsedAreListedAndTheRestIsBooked) {
    WriteCsv("kurse.csv",
             "WKN;Kurs\n"
             "723610;700,00\n"
             "999999;12,00\n"
             "850471;--\n"
             "850471;abc\n");
    const testing::ToolResult r =
        RunCli(dir, "import-prices depot.fbq kurse.csv --today 15.03.94 --save out.fbq");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The row of a security not held is not lost: it is archived.
    EXPECT_EQ(r.err,
              "1 Position hat einen neuen Kurs.\n"
              "2 Kurse ins Kursarchiv übernommen.\n"
              "Zeile 4: Kurs fehlt\n"
              "Zeile 5: Kurs \"abc\" nicht lesbar\n");
    PortfolioFileContent saved;
    ASSERT_TRUE(ReadPortfolioFile(dir.File("out.fbq"), 1, saved).ok());
    EXPECT_EQ(Find(saved, "723610")->CurrentPrice(), 700);
    EXPECT_EQ(Find(saved, "723610")->HighDate(), "15.03.94");  // no date column: today
    // Neither the missing price nor the unreadable one touches the position; it keeps the sample's
    // 40.
    EXPECT_EQ(Find(saved, "850471")->CurrentPrice(), 40);
}

TEST_F(PriceCommand, AFileThatCannotBeReadBooksAndSavesNothing) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::optional<std::string> csv;  // nullopt: no file
        const char* message;
    };
    // The "binary" text needs the s suffix: its length then counts the NUL, where a conversion
    // from a plain char pointer would end the text at "7". The last case expects two parts, the
    // German text of the import and the tool's own hint about --columns.
    const Case cases[] = {
        {"missing", std::nullopt,
         "Die Datei kann nicht gelesen werden. Es wurde nichts gebucht.\n"},
        {"empty", " \r\n\n", "Die Datei ist leer. Es wurde nichts gebucht.\n"},
        {"binary", "WKN;Kurs\n723610;7\0\n"s,
         "Die Datei ist keine Textdatei. Es wurde nichts gebucht.\n"},
        {"no columns", "Name;Wert\nSiemens;700\n",
         "Die Datei hat keine Spalte für die WKN (WKN oder ISIN) und den Kurs. Gefundene "
         "Spalten: \"Name\", \"Wert\". Es wurde nichts gebucht.\n"
         "falbrix-cli: --columns ID,PRICE[,DATE[,CURRENCY]] names the columns\n"},
    };
    const std::string before = testing::Slurp(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the list of the case before, so that a case without a file finds none wherever it
        // stands in the table. Removing a file that does not exist is no error.
        std::filesystem::remove(dir.File("kurse.csv"));
        if (c.csv) WriteCsv("kurse.csv", *c.csv);
        // Each bad list is tried with two targets: a new name, which must not come into being, and
        // the portfolio itself, whose bytes must not change.
        const testing::ToolResult fresh =
            RunCli(dir, "import-prices depot.fbq kurse.csv --save new.fbq");
        EXPECT_EQ(fresh.exitCode, 1);
        EXPECT_EQ(fresh.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(dir.File("new.fbq")));

        const testing::ToolResult onto =
            RunCli(dir, "import-prices depot.fbq kurse.csv --save depot.fbq");
        EXPECT_EQ(onto.exitCode, 1);
        EXPECT_EQ(testing::Slurp(file), before);
    }
}

TEST_F(PriceCommand, RefusesToSaveOntoAFileOpenInFalbrix) {
    WriteCsv("kurse.csv", "WKN;Kurs\n723610;700,00\n");
    const std::string before = testing::Slurp(file);
    // Holds the lock until the end of the test, so it covers the run of the tool and the
    // comparison after it.
    testing::LockHolder window(file);  // a running Falbrix with the file open
    // Without the lock the tool would have no reason to refuse, and the checks below would say
    // nothing about it.
    ASSERT_TRUE(window.Locked());
    const testing::ToolResult r = RunCli(dir, "import-prices depot.fbq kurse.csv --save depot.fbq");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("depot.fbq is open in a running Falbrix"), std::string::npos) << r.err;
    EXPECT_EQ(testing::Slurp(file), before);
}

// A list whose number form neither a cell nor a header tells, and whose
// prices lie near the positions' either way: refused until --numbers says.
TEST_F(PriceCommand, NumbersSettlesWhatTheFileLeavesOpen) {
    // With the point as grouping 6.500 is 6500, with a decimal point it is 6.5; the list has no
    // other row that could decide.
    WriteCsv("kurse.csv", "WKN;Kurs\n723610;6.500\n");
    const testing::ToolResult open = RunCli(dir, "import-prices depot.fbq kurse.csv --save o.fbq");
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_EQ(open.err,
              "Das Zahlenformat der Datei ist nicht eindeutig: \"6.500\" kann als 1.234,56 oder "
              "als 1,234.56 geschrieben sein. Es wurde nichts gebucht.\n"
              "falbrix-cli: --numbers de or --numbers intl tells the number form\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.fbq")));
    // Both runs save to o.fbq. The second must replace the first, or 6500 would still stand there
    // where 6.5 is expected.
    for (const auto& [form, price] : {std::pair{"de", 6500.0}, std::pair{"intl", 6.5}}) {
        SCOPED_TRACE(form);
        const testing::ToolResult r =
            RunCli(dir, std::string("import-prices depot.fbq kurse.csv --numbers ") + form +
                            " --save o.fbq");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        PortfolioFileContent saved;
        ASSERT_TRUE(ReadPortfolioFile(dir.File("o.fbq"), 1, saved).ok());
        EXPECT_EQ(Find(saved, "723610")->CurrentPrice(), price);
    }
    const testing::ToolResult wrong = RunCli(dir, "import-prices depot.fbq kurse.csv --numbers en");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("--numbers de or --numbers intl"), std::string::npos) << wrong.err;
}

// A list without a header the reader knows: --columns names its columns.
TEST_F(PriceCommand, ColumnsNameTheColumnsOfAListWithoutKnownHeader) {
    // The line above the header must not be taken for it: the refusal below names the five cells
    // of the second line.
    WriteCsv("kurse.csv",
             "Depot 4711\n"
             "Nummer;Name;Wert;Stand;Whg\n"
             "723610;Siemens;700,00;10.03.1994;DM\n"
             "DE0008404005;Allianz;1.000,00;10.03.1994;DM\n"
             "850471;Boeing;45,50;09.03.1994;US$\n");
    const testing::ToolResult refused = RunCli(dir, "import-prices depot.fbq kurse.csv");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("\"Nummer\", \"Name\", \"Wert\", \"Stand\", \"Whg\""),
              std::string::npos)
        << refused.err;
    // Columns count from 1 in the order ID, PRICE, DATE, CURRENCY: 1 is Nummer, 3 Wert, 4 Stand
    // and 5 Whg, and Name is left out. The ID column may mix WKN and ISIN, as the Allianz row
    // shows.
    const testing::ToolResult r = RunCli(
        dir, "import-prices depot.fbq kurse.csv --columns 1,3,4,5 --today 15.03.94 --save o.fbq");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Three prices but two positions: Allianz is not in the portfolio, and its price is archived
    // all the same.
    EXPECT_EQ(r.err,
              "2 Positionen haben einen neuen Kurs.\n"
              "3 Kurse ins Kursarchiv übernommen.\n");
    PortfolioFileContent saved;
    ASSERT_TRUE(ReadPortfolioFile(dir.File("o.fbq"), 1, saved).ok());
    EXPECT_EQ(Find(saved, "723610")->CurrentPrice(), 700);
    EXPECT_EQ(Find(saved, "723610")->HighDate(), "10.03.94");
    EXPECT_EQ(Find(saved, "850471")->CurrentPrice(), 45.5);
    // In turn: a column 0, no price column, one number more than the four that can be named,
    // something that is no number, and an empty place for the price.
    for (const char* bad : {"0,3", "1", "1,2,3,4,5", "1,x", "1,,3"}) {
        SCOPED_TRACE(bad);
        const testing::ToolResult wrong =
            RunCli(dir, std::string("import-prices depot.fbq kurse.csv --columns ") + bad);
        EXPECT_EQ(wrong.exitCode, 1);
        EXPECT_NE(wrong.err.find("--columns ID,PRICE"), std::string::npos) << wrong.err;
    }
}

// One security's price history: its file name or --wkn names the
// security; without either nothing is booked and the tool says how.
TEST_F(PriceCommand, AHistoryIsBookedToTheSecurityItsNameOrWknNames) {
    // Close and Adj Close differ on purpose: the 700.5 expected below comes from Close, where Adj
    // Close would give 690.1. The newest day stands first.
    const std::string history =
        "Date,Open,High,Low,Close,Adj Close,Volume\n"
        "1994-03-10,690,705,688,700.50,690.10,1200\n"
        "1994-03-09,680,695,678,690.00,680.00,1000\n";
    // The same text under two names, so the file name alone makes the difference between the first
    // case and the fourth.
    WriteCsv("723610.csv", history);
    WriteCsv("kurse.csv", history);
    // The older day is history, no row left unused.
    const std::string used =
        "1 Position hat einen neuen Kurs.\n"
        "2 Kurse ins Kursarchiv übernommen.\n";
    struct Case {
        const char* args;
        int exitCode;
        std::string err;
    };
    // DE0007236101 carries the WKN 723610 before its check digit 1, so it names the same security.
    // The last two cases are refused for their form: 72361 is one character short, and
    // DE0007236102 ends in a wrong check digit.
    const Case cases[] = {
        {"723610.csv", 0, used},
        {"kurse.csv --wkn 723610", 0, used},
        {"kurse.csv --wkn DE0007236101", 0, used},
        {"kurse.csv", 1,
         "Die Datei ist die Kursgeschichte eines einzelnen Wertpapiers, nennt aber weder WKN noch "
         "ISIN, auch nicht im Dateinamen. Bitte geben Sie die WKN oder ISIN an. Es wurde nichts "
         "gebucht.\n"
         "falbrix-cli: --wkn WKN names the security\n"},
        {"kurse.csv --wkn 72361", 1,
         "falbrix-cli: import-prices takes --wkn WKN (six letters and digits) or an ISIN\n"},
        {"kurse.csv --wkn DE0007236102", 1,
         "falbrix-cli: import-prices takes --wkn WKN (six letters and digits) or an ISIN\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // A successful case leaves an o.fbq behind; were it kept, the refused cases after it would
        // seem to have saved.
        std::filesystem::remove(dir.File("o.fbq"));
        const testing::ToolResult r = RunCli(dir, std::string("import-prices depot.fbq ") + c.args +
                                                      " --today 15.03.94 --save o.fbq");
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
        PortfolioFileContent saved;
        if (c.exitCode != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir.File("o.fbq")));
            continue;
        }
        ASSERT_TRUE(ReadPortfolioFile(dir.File("o.fbq"), 1, saved).ok());
        EXPECT_EQ(Find(saved, "723610")->CurrentPrice(), 700.5);
        EXPECT_EQ(Find(saved, "723610")->HighDate(), "10.03.94");
        // The history belongs to one security, so the other position keeps its price.
        EXPECT_EQ(Find(saved, "850471")->CurrentPrice(), 40);
    }
}

// In turn: no price list named, --save without a file name, and a portfolio that does not exist.
TEST_F(PriceCommand, WrongArgumentsFail) {
    for (const char* args : {"import-prices depot.fbq", "import-prices depot.fbq kurse.csv --save",
                             "import-prices missing.fbq kurse.csv"}) {
        SCOPED_TRACE(args);
        // The list is there and readable, so it cannot be what makes the third command fail.
        WriteCsv("kurse.csv", "WKN;Kurs\n723610;700,00\n");
        const testing::ToolResult r = RunCli(dir, args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
}  // namespace falbrix
