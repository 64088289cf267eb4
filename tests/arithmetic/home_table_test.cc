// Every command that loads a portfolio values it with the currency table in
// the portfolio's own home currency: a folder's table in DM or ÖS beside a
// Euro portfolio (or the reverse) is converted in memory, said once on
// stderr and never written; without a fixed rate the command is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "arithmetic/euro.h"
#include "cli_sample.h"
#include "data/portfolio_file.h"
#include "support/child_process.h"
#include "support/run_tool.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::RunCli;
using testing::Slurp;
using testing::TempDir;
using testing::ToolResult;

constexpr double kDm = 1.95583;

const char* const kToday = " --today 15.03.94";

// The commands that value the portfolio, each as a user calls it.
const std::vector<std::string> kCommands = {
    "list depot.fbq --view 1",
    "list depot.fbq --view 2",
    "balance depot.fbq",
    "report depot.fbq --kind depot",
    "export depot.fbq --what positions",
    "chart depot.fbq --kind waehrung",
    "chart depot.fbq --kind posten",
    "analysis depot.fbq --line 0 --page 1",
};

// The sample with a US share and a bond in `home`.
PortfolioFileContent Depot(const char* home) {
    PortfolioFileContent c = testing::CliSample();
    c.portfolio.header.SetTradeCurrency(home);
    return c;
}

CurrencyTable Table(const char* home) {
    CurrencyTable t = CurrencyTable::Defaults();  // DM, US$ at 1.6135
    if (std::string(home) == "EUR") {
        ConvertCurrencyTableToEuro(t, kDm, "DM");
        t.SetRate(1, 0.825);  // a rate imported since
    } else {
        ArrangeForTradeCurrency(t, home);
    }
    return t;
}

ToolResult RunToday(const TempDir& dir, const std::string& command) {
    return RunCli(dir, command + kToday);
}

TEST(HomeTable, EveryCommandValuesWithTheTableInThePortfoliosCurrency) {
    struct Case {
        const char* what;
        const char* home;                 // of the portfolio
        std::optional<const char*> file;  // the home of Waehrung.W10; none: built-in
        const char* note;
    };
    const Case cases[] = {
        {"Euro portfolio, no table in the folder", "EUR", std::nullopt,
         "Die eingebaute Währungstabelle ist in DM; für dieses Depot in EUR umgerechnet\n"},
        {"Euro portfolio, DM table", "EUR", "DM",
         "Waehrung.W10 ist in DM; für dieses Depot in EUR umgerechnet\n"},
        {"Euro portfolio, ÖS table", "EUR", "ÖS",
         "Waehrung.W10 ist in ÖS; für dieses Depot in EUR umgerechnet\n"},
        {"DM portfolio, Euro table", "DM", "EUR",
         "Waehrung.W10 ist in EUR; für dieses Depot in DM umgerechnet\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder as the user has it, and one whose table is the same
        // table in the portfolio's currency already.
        TempDir mixed;
        TempDir matching;
        CurrencyTable table = c.file ? Table(*c.file) : CurrencyTable::Defaults();
        if (c.file) {
            ASSERT_TRUE(SaveCurrencyTable(mixed.File("Waehrung.W10"), table));
        }
        ASSERT_EQ(MatchTableToHome(table, c.home), TableMatch::kConverted);
        ASSERT_TRUE(SaveCurrencyTable(matching.File("Waehrung.W10"), table));
        for (const TempDir* dir : {&mixed, &matching})
            ASSERT_TRUE(WritePortfolioFile(dir->File("depot.fbq"), FileVersion{}, Depot(c.home)));
        const std::string tableBefore = c.file ? Slurp(mixed.File("Waehrung.W10")) : std::string();

        for (const std::string& command : kCommands) {
            SCOPED_TRACE(command);
            const ToolResult got = RunToday(mixed, command);
            const ToolResult expected = RunToday(matching, command);
            ASSERT_EQ(expected.exitCode, 0) << expected.err;
            EXPECT_TRUE(expected.err.empty()) << expected.err;
            EXPECT_EQ(got.exitCode, 0) << got.err;
            EXPECT_EQ(got.out, expected.out);
            EXPECT_EQ(got.err, c.note);
        }
        // The shared file is never written.
        EXPECT_EQ(std::filesystem::exists(mixed.File("Waehrung.W10")), c.file.has_value());
        if (c.file) {
            EXPECT_EQ(Slurp(mixed.File("Waehrung.W10")), tableBefore);
        }
    }
}

// The figures of the Euro sample: the US share of a Euro portfolio in a
// folder without a table is valued at the Euro rate, not at 1.6135 DM.
TEST(HomeTable, AEuroPortfolioWithoutATableIsValuedInEuro) {
    TempDir dir;
    ASSERT_TRUE(WritePortfolioFile(dir.File("depot.fbq"), FileVersion{}, Depot("EUR")));
    const ToolResult r = RunToday(dir, "list depot.fbq --view 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The US share's rate: 1.6135 / 1.95583 EUR per US$.
    EXPECT_NE(r.out.find("0.8250"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("1.6135"), std::string::npos) << r.out;
}

TEST(HomeTable, WithoutAFixedRateTheCommandIsRefused) {
    struct Case {
        const char* home;
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"SFR", "DM", "depot.fbq is in SFR, but Waehrung.W10 is in DM"},
        {"SFR", "EUR", "depot.fbq is in SFR, but Waehrung.W10 is in EUR"},
        {"EUR", "SFR", "depot.fbq is in EUR, but Waehrung.W10 is in SFR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home) + " beside " + c.file);
        TempDir dir;
        ASSERT_TRUE(SaveCurrencyTable(dir.File("Waehrung.W10"), Table(c.file)));
        ASSERT_TRUE(WritePortfolioFile(dir.File("depot.fbq"), FileVersion{}, Depot(c.home)));
        for (const std::string& command : kCommands) {
            SCOPED_TRACE(command);
            const ToolResult r = RunToday(dir, command);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
    }
}

// import-prices beside a Euro table: a EUR row is converted into the DM
// portfolio's home position, and the portfolio saved with DM prices.
TEST(HomeTable, ImportPricesIntoADmPortfolioBesideAEuroTable) {
    TempDir dir;
    ASSERT_TRUE(SaveCurrencyTable(dir.File("Waehrung.W10"), Table("EUR")));
    PortfolioFileContent depot = Depot("DM");
    PositionList& held = depot.portfolio.positions;
    for (int i = 0; i < held.Count(); ++i)
        if (held.At(i).Title() == "Siemens") held.MutableAt(i).SetSecurityNo("723610");
    ASSERT_TRUE(WritePortfolioFile(dir.File("depot.fbq"), FileVersion{}, depot));
    std::ofstream(dir.File("kurse.csv")) << "WKN;Kurs;Währung\n723610;400,00;EUR\n";
    const std::string tableBefore = Slurp(dir.File("Waehrung.W10"));

    const ToolResult r = RunToday(dir, "import-prices depot.fbq kurse.csv --save out.fbq");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Waehrung.W10 ist in EUR; für dieses Depot in DM umgerechnet"),
              std::string::npos)
        << r.err;
    PortfolioFileContent saved;
    ASSERT_TRUE(ReadPortfolioFile(dir.File("out.fbq"), 1, saved).ok());
    bool found = false;
    for (const Position& p : saved.portfolio.positions.Items()) {
        if (p.SecurityNo() != "723610") continue;
        found = true;
        EXPECT_EQ(p.Title(), "Siemens");
        EXPECT_NEAR(p.CurrentPrice(), 400 * kDm, 1e-6);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(Slurp(dir.File("Waehrung.W10")), tableBefore);
}

}  // namespace
}  // namespace falbrix
