// falbrix-cli list, balance, sums, transactions-balance and year-end, run as
// a user runs them.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "arithmetic/save_load.h"
#include "cli_sample.h"
#include "data/portfolio_file.h"
#include "support/child_process.h"
#include "support/run_tool.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::Add;
using testing::Cents;
using testing::Held;

// Runs the tool in dir, so that its default currency file is dir's.
using testing::RunCli;

// Goes through at(), which throws for a missing key, so an absent field fails the test instead of
// reading as 0.
double Number(const nlohmann::json& j, const char* key) {
    return j.at(key).get<double>();
}

PortfolioFileContent Sample() {
    return testing::CliSample();
}

// A new directory and sample file for each test, so a run that rewrites the portfolio can't affect
// the next test. dir must stay declared before file, whose path is built from it.
struct BookCommands : ::testing::Test {
    BookCommands() { EXPECT_TRUE(WritePortfolioFile(file, FileVersion{}, Sample())); }
    testing::TempDir dir;
    const std::string file = dir.File("depot.fbq");
};

// The last column is the purchase value in home currency with fees: 10 x 40 x 1.5 = 600 for
// Boeing, 100 x 650 + 97.50 = 65097.50 for Siemens. Bund is priced in percent, so 10000 at 100
// costs 10000.
TEST_F(BookCommands, ListShowsHeaderAndLinesInListOrder) {
    const testing::ToolResult r = RunCli(dir, "list '" + file + "' --view 0");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Name             Kaufdatum  Stk-Zahl  Kaufkurs  Währ. Kurs   Spesen   Kaufwert\n"
              "Boeing          ? 05.03.93       10      40.00    1.5000       0.00     600.00\n"
              "Siemens         ? 05.03.93      100     650.00    1.0000      97.50   65097.50\n"
              "Bund            ? 05.03.93    10000     100.00    1.0000       0.00   10000.00\n");
}

// Checks which currency table a run picks up and which day it calculates for. At 1.6135 Boeing is
// worth 10 x 40 x 1.6135 = 645.40, less 1.5 percent or 9.68, which leaves 635.72. The Bund line
// depends on the day instead: 411.11 interest less 150 of fees gives 261.11, and on the coupon day
// the interest is back at 0.
TEST_F(BookCommands, TodayAndCurrencyTable) {
    struct Case {
        const char* name;
        const char* args;
        double defaultFileRate;  // 0: no Waehrung.W10 in the directory
        const char* boeing;      // view 1, from the rate on
        const char* bund;        // view 2, from the accrued interest on
    };
    const Case cases[] = {
        {"built-in table", "--today 20.09.93", 0, "1.6135       9.68     635.72",
         "411.11       0.00    261.11   2.61  R"},
        {"Waehrung.W10 of the directory", "--today 10.03.94", 1.8, "1.8000      10.80     709.20",
         "788.89       0.00    638.89   6.39  R"},
        {"named currency file", "--today 15.03.94 --currencies other.w10", 1.8,
         "2.0000      12.00     788.00", "0.00       0.00   -150.00  -1.50  R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is shared by the cases, so the file of an earlier case has to go before
        // the built-in table can be tested.
        std::filesystem::remove(dir.File("Waehrung.W10"));
        CurrencyTable table = CurrencyTable::Defaults();
        if (c.defaultFileRate != 0) {
            table.SetRate(1, c.defaultFileRate);
            ASSERT_TRUE(SaveCurrencyTable(dir.File("Waehrung.W10"), table));
        }
        // Written in each case, named or not: if the tool took this file unasked, the rate 2.0000
        // would show. In the last case it must win over the 1.8 of the default file.
        table.SetRate(1, 2.0);
        ASSERT_TRUE(SaveCurrencyTable(dir.File("other.w10"), table));

        const testing::ToolResult current =
            RunCli(dir, "list depot.fbq --view 1 " + std::string(c.args));
        ASSERT_EQ(current.exitCode, 0) << current.err;
        // The closing line break ties the match to the end of the line, so no further column can
        // follow unnoticed.
        EXPECT_NE(current.out.find("Boeing          ?" + std::string(17, ' ') +
                                   "10      40.00    " + std::string(c.boeing) + "\n"),
                  std::string::npos)
            << current.out;
        const testing::ToolResult gain =
            RunCli(dir, "list depot.fbq --view 2 " + std::string(c.args));
        ASSERT_EQ(gain.exitCode, 0) << gain.err;
        EXPECT_NE(gain.out.find(std::string(c.bund) + "\n"), std::string::npos) << gain.out;
    }
}

TEST_F(BookCommands, BalanceAfterTheLoad) {
    const testing::ToolResult r = RunCli(dir, "balance depot.fbq --today 15.03.94");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // 400 x 1.6135 x 0.985 + 65000 x 0.985 + 10000 x 0.985 (no interest on the coupon day)
    EXPECT_EQ(Cents(Number(j, "MarketValue")), "74510.72");
    EXPECT_EQ(Number(j, "Capital"), 6000);
    EXPECT_EQ(Number(j, "Liquidity"), 1000);
    EXPECT_EQ(Cents(Number(j, "DepotValue")), "75510.72");
    // Depot value less capital: 75510.72 - 6000. The percentage below relates it to the capital,
    // 69510.72 / 6000 = 1158.51 percent.
    EXPECT_EQ(Cents(Number(j, "Gain")), "69510.72");
    EXPECT_EQ(Cents(Number(j, "GainPercent")), "1158.51");
    EXPECT_EQ(j.at("RefDateText"), "30.06.93");
    EXPECT_EQ(Number(j, "CapitalChange"), 0);
    // Changes are measured against the stored reference values, here a market value of 80000.
    // Capital and liquidity have not moved, so the same difference runs through depot value and
    // gain, and -5489.28 / 6000 gives -91.49 percent.
    EXPECT_EQ(Cents(Number(j, "MarketValueChange")), "-5489.28");
    EXPECT_EQ(Number(j, "LiquidityChange"), 0);
    EXPECT_EQ(Cents(Number(j, "DepotValueChange")), "-5489.28");
    EXPECT_EQ(Cents(Number(j, "GainChange")), "-5489.28");
    EXPECT_EQ(Cents(Number(j, "GainPercentChange")), "-91.49");
    // The fields checked above are the whole object; a new field in the output has to be added
    // here too.
    EXPECT_EQ(j.size(), 13u);
}

TEST_F(BookCommands, SumsAndTransactionBalance) {
    const testing::ToolResult sums = RunCli(dir, "sums depot.fbq");
    ASSERT_EQ(sums.exitCode, 0) << sums.err;
    EXPECT_EQ(nlohmann::json::parse(sums.out),
              nlohmann::json::parse(R"({"SumTaxCredit": 1, "SumWithholdingTax": 2,
                  "SumFees": 3.5, "SumIncome": 4, "SumGainTaxable": -5, "SumGainTaxFree": 6})"));

    const testing::ToolResult balance = RunCli(dir, "transactions-balance depot.fbq");
    ASSERT_EQ(balance.exitCode, 0) << balance.err;
    const auto j = nlohmann::json::parse(balance.out);
    EXPECT_EQ(Number(j, "PurchaseCost"), 4010);
    EXPECT_EQ(Number(j, "SaleProceeds"), 4790);
    EXPECT_EQ(Number(j, "Income"), 20);
    // 4790 + 20 - 4010 = 800, and 800 / 4010 = 19.95 percent: income counts towards the gain, and
    // the purchase cost is the base.
    EXPECT_EQ(Number(j, "Gain"), 800);
    EXPECT_EQ(Cents(Number(j, "GainPercent")), "19.95");
}

// The new capital is the depot value that the balance shows for the same day, 75510.72. It also
// becomes the reference capital, so the gain starts again from zero.
TEST_F(BookCommands, YearEndResetsAndSaves) {
    const testing::ToolResult r = RunCli(dir, "year-end depot.fbq --today 15.03.94");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Die Auswertung ist durchgeführt. Alle laufenden Summen wurden zurückgesetzt. "
              "Der Wert für das eingesetzte Kapital lautet nun:   75510.72\n");

    PortfolioFileContent saved;
    ASSERT_TRUE(ReadPortfolioFile(file, 1, saved).ok());
    const PortfolioHeader& h = saved.portfolio.header;
    EXPECT_EQ(Cents(h.Capital()), "75510.72");
    EXPECT_EQ(h.RefCapital(), h.Capital());
    EXPECT_LT(std::fabs(h.Gain()), 1e-6);  // the capital's rounding, shown as 0.00
    EXPECT_EQ(FixedText(h.Gain(), 1, 2), "0.00");
    EXPECT_EQ(h.RefDateText(), "15.03.94");  // written as a save writes it
    for (double sum : {h.SumTaxCredit(), h.SumWithholdingTax(), h.SumFees(), h.SumIncome(),
                       h.SumGainTaxable(), h.SumGainTaxFree()})
        EXPECT_EQ(sum, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File(kScratchFileName)));
}

TEST_F(BookCommands, YearEndRefusesAnEmptyPortfolio) {
    ASSERT_TRUE(WritePortfolioFile(file, FileVersion{}, PortfolioFileContent{}));
    // The file is compared as raw bytes, so even a rewrite with equal values but different bytes
    // would be noticed.
    const std::string before = testing::Slurp(file);
    const testing::ToolResult r = RunCli(dir, "year-end depot.fbq");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Keine Wertpapiere im Depot!"), std::string::npos) << r.err;
    EXPECT_EQ(testing::Slurp(file), before);
}

TEST_F(BookCommands, YearEndRefusesAFileOpenInFalbrix) {
    const std::string before = testing::Slurp(file);
    {
        testing::LockHolder window(file);  // a running Falbrix with the file open
        // Without a lock really held, the run below would go through and the failure would point
        // at the tool instead of the setup.
        ASSERT_TRUE(window.Locked());
        const testing::ToolResult r = RunCli(dir, "year-end depot.fbq");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("depot.fbq is open in a running Falbrix"), std::string::npos) << r.err;
        EXPECT_EQ(testing::Slurp(file), before);
    }
    // Once that Falbrix is gone (here killed), nothing stale stays behind.
    EXPECT_EQ(RunCli(dir, "year-end depot.fbq").exitCode, 0);
    EXPECT_NE(testing::Slurp(file), before);
}

// Each line breaks one rule on an otherwise valid call: a missing or out-of-range view, an option
// of another command, a date without two-digit fields or with an impossible day, a missing file. A
// currency file named explicitly must exist, whereas a missing default file falls back to the
// built-in table.
TEST_F(BookCommands, WrongArgumentsFail) {
    const char* cases[] = {
        "list depot.fbq",
        "list depot.fbq --view 4",
        "list depot.fbq --view",
        "balance depot.fbq --view 1",
        "balance depot.fbq --today 1.2.93",
        "balance depot.fbq --today 00.13.93",
        "balance depot.fbq --currencies missing.w10",
        "balance depot.fbq --frobnicate",
        "balance depot.fbq other.fbq",
        "sums",
        "sums missing.fbq",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        const testing::ToolResult r = RunCli(dir, args);
        EXPECT_EQ(r.exitCode, 1);
        // Errors go to the error stream alone, so a caller that parses the output never gets half
        // a result.
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
}  // namespace falbrix
