// falbrix-cli euro, run as a user runs it over old files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "arithmetic/save_load.h"
#include "cli_sample.h"
#include "data/portfolio_file.h"
#include "support/child_process.h"
#include "support/run_tool.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::Add;
using testing::Held;
using Json = nlohmann::json;

constexpr double kDm = 1.95583;
constexpr double kOes = 13.7603;
// The leading blank matters, because the option is appended directly to other arguments.
const char* const kToday = " --today 15.03.94";

using testing::RunCli;

// A home share, a US share, a bond, running sums, totals and one sale.
PortfolioFileContent Sample(const std::string& home) {
    PortfolioFileContent c = testing::CliSample();
    // Only the label changes. The sample holds the same numbers under every home currency, so a
    // liquidity of 1000 means 1000 DM in one case and 1000 ÖS in another.
    c.portfolio.header.SetTradeCurrency(home);
    return c;
}

CurrencyTable TableFor(const std::string& home) {
    CurrencyTable t = CurrencyTable::Defaults();
    ArrangeForTradeCurrency(t, home);
    return t;
}

int RowOf(const CurrencyTable& t, const std::string& code) {
    for (int row = 0; row < kCurrencyRows; ++row)
        if (t.Code(row) == code) return row;
    return -1;
}

// Every file of dir with its bytes, but the tool's captured output.
std::map<std::string, std::string> Files(const testing::TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name == "stdout" || name == "stderr") continue;
        // Folders get an entry as well, so a folder the tool left behind makes two snapshots
        // differ just as a changed byte in a file does.
        files[entry.path().string()] =
            entry.is_regular_file() ? testing::Slurp(entry.path().string()) : "(folder)";
    }
    return files;
}

// The figures a user reads: balance, sums and the totals of the sales.
Json Figures(const testing::TempDir& dir, const std::string& file, const std::string& args) {
    Json all;
    for (const char* command : {"balance", "sums", "transactions-balance"}) {
        const testing::ToolResult r = RunCli(dir, std::string(command) + " " + file + args);
        // A function that returns a value cannot use ASSERT, so a failed command is reported here
        // and its output is not parsed. The three results are merged into one object, where a key
        // that occurs twice keeps the later value.
        EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err;
        if (r.exitCode == 0) all.update(Json::parse(r.out));
    }
    return all;
}

// Each amount is the old one divided by c, within a cent. The percentages
// stay, moved only by the rounding of the amounts to the cent. The changes
// since the reference date are left out: every save moves the references
// to today.
void ExpectConverted(const Json& before, const Json& after, double c) {
    // Without figures the loop below would run zero times and pass.
    ASSERT_FALSE(before.empty());
    for (const auto& [key, value] : before.items()) {
        if (!value.is_number() || key.ends_with("Change")) continue;
        SCOPED_TRACE(key);
        ASSERT_TRUE(after.contains(key));
        const double old = value.get<double>(), now = after.at(key).get<double>();
        // An amount may be off by a cent from rounding, and the extra 1e-9 absorbs binary error
        // when the difference is exactly a cent. Liquidity 1000 in DM gives 511.29 against
        // 511.2919, which passes.
        if (key.ends_with("Percent"))
            EXPECT_NEAR(now, old, 0.05);
        else
            EXPECT_NEAR(now, old / c, 0.01 + 1e-9);
    }
}

// Each case reads the figures, converts, and reads them again from OUT with the converted table.
// Portfolio and table must have been divided by the same c for the two readings to agree.
TEST(EuroCommand, ConvertsThePortfolioAndTheCurrencyFile) {
    struct Case {
        const char* name;
        const char* home;
        const char* args;    // besides FILE, --out and --today
        const char* out;     // OUT
        const char* table;   // the currency file the tool reads and writes
        bool tableInFolder;  // false: no currency file before the run
        double c;
    };
    // The rate may be written with a comma or a point. For DM a given rate is accepted when it
    // equals the fixed one, here 1,95583.
    const Case cases[] = {
        {"DM", "DM", "", "euro.fbq", "Waehrung.W10", true, kDm},
        {"ÖS", "ÖS", "", "euro.fbq", "Waehrung.W10", true, kOes},
        {"SFR, decimal comma", "SFR", " --rate 1,5", "euro.fbq", "Waehrung.W10", true, 1.5},
        {"SFR, decimal point", "SFR", " --rate 1.62", "euro.fbq", "Waehrung.W10", true, 1.62},
        {"DM, its own rate given", "DM", " --rate 1,95583", "euro.fbq", "Waehrung.W10", true, kDm},
        {"DM, OUT is FILE", "DM", "", "depot.fbq", "Waehrung.W10", true, kDm},
        {"DM, built-in table", "DM", "", "euro.fbq", "Waehrung.W10", false, kDm},
        {"ÖS, named currency file", "ÖS", " --currencies other.w10", "euro.fbq", "other.w10", true,
         kOes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        ASSERT_TRUE(WritePortfolioFile(dir.File("depot.fbq"), FileVersion{}, Sample(c.home)));
        // The case without a currency file has DM as home, which is what the built-in table is
        // laid out for, so the defaults serve as the old rates.
        const CurrencyTable old = c.tableInFolder ? TableFor(c.home) : CurrencyTable::Defaults();
        if (c.tableInFolder) {
            ASSERT_TRUE(SaveCurrencyTable(dir.File(c.table), old));
        }
        // The figure commands must read the same table the euro command converts; the latter gets
        // its name through c.args.
        const std::string tableArg =
            std::string(c.table) == "Waehrung.W10" ? "" : " --currencies " + std::string(c.table);
        // Both readings have to come before the run, which rewrites the currency file and, where
        // OUT is FILE, the portfolio itself.
        const Json before = Figures(dir, "depot.fbq", kToday + tableArg);
        const std::string file = testing::Slurp(dir.File("depot.fbq"));

        const testing::ToolResult r =
            RunCli(dir, std::string("euro depot.fbq --out ") + c.out + c.args + kToday);
        ASSERT_EQ(r.exitCode, 0) << r.err;

        ExpectConverted(before, Figures(dir, c.out, kToday + tableArg), c.c);
        PortfolioFileContent saved;
        ASSERT_TRUE(ReadPortfolioFile(dir.File(c.out), 1, saved).ok());
        EXPECT_EQ(saved.portfolio.header.TradeCurrency(), "EUR");
        if (std::string(c.out) != "depot.fbq") {
            EXPECT_EQ(testing::Slurp(dir.File("depot.fbq")), file);
        }
        // Only the currency file named is written.
        EXPECT_EQ(std::filesystem::exists(dir.File("Waehrung.W10")),
                  std::string(c.table) == "Waehrung.W10");

        CurrencyTable table;
        // In the case that starts without a currency file, this load succeeds only because the run
        // wrote one.
        ASSERT_TRUE(LoadCurrencyTable(dir.File(c.table), table).ok);
        EXPECT_EQ(table.Name(0), "Euro");
        EXPECT_EQ(table.Code(0), "EUR");
        EXPECT_EQ(table.Rate(0), 1.0);
        // Rates are home units per foreign unit: 1.6135 DM per dollar become 1.6135 / 1.95583 =
        // 0.82497 EUR.
        EXPECT_NEAR(table.Rate(1), old.Rate(1) / c.c, 1e-9);  // US$
        for (const auto& [code, units] : {std::pair{"DM", kDm}, std::pair{"ÖS", kOes}}) {
            // The home currency has become the Euro row and is skipped. The std::string on one
            // side makes this a comparison of text, not of addresses.
            if (code == std::string(c.home)) continue;
            SCOPED_TRACE(code);
            const int row = RowOf(table, code);
            ASSERT_GT(row, 0);
            EXPECT_NEAR(1 / table.Rate(row), units, 1e-9);
        }
    }
}

// Two portfolios of one folder: the first changes the shared table, the
// second finds it in EUR and leaves it alone, and converts as the first did.
TEST(EuroCommand, ASecondPortfolioLeavesTheConvertedTableAlone) {
    testing::TempDir dir;
    ASSERT_TRUE(WritePortfolioFile(dir.File("a.fbq"), FileVersion{}, Sample("DM")));
    ASSERT_TRUE(WritePortfolioFile(dir.File("b.fbq"), FileVersion{}, Sample("DM")));
    ASSERT_TRUE(SaveCurrencyTable(dir.File("Waehrung.W10"), TableFor("DM")));

    // Order matters: this run converts the shared table, and the bytes read after it are what the
    // second run must leave in place.
    ASSERT_EQ(RunCli(dir, std::string("euro a.fbq --out a-eur.fbq") + kToday).exitCode, 0);
    const std::string table = testing::Slurp(dir.File("Waehrung.W10"));
    const testing::ToolResult second =
        RunCli(dir, std::string("euro b.fbq --out b-eur.fbq") + kToday);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("Waehrung.W10 left as it was"), std::string::npos) << second.out;
    EXPECT_EQ(testing::Slurp(dir.File("Waehrung.W10")), table);
    // The US share's reference rate comes from the table: a table converted
    // twice would show here.
    EXPECT_EQ(testing::Slurp(dir.File("b-eur.fbq")), testing::Slurp(dir.File("a-eur.fbq")));
}

// Each refusal has to exit with 1, keep stdout empty, name the reason on stderr and leave the
// folder byte for byte as it was, with no half-written OUT or temporary file.
TEST(EuroCommand, RefusesAndWritesNothing) {
    struct Case {
        const char* name;
        const char* home;  // of depot.fbq
        const char* args;
        const char* message;
    };
    // A rate must be a positive number and then lie between 0.1 and 10. The range message prints
    // the parsed number, so 1e63 shows as 1e+63 and 10,01 as 10.01. The last case fails on writing
    // OUT, and the currency file must still be unconverted then.
    const Case cases[] = {
        {"SFR without a rate", "SFR", "euro depot.fbq --out euro.fbq",
         "depot.fbq is in SFR, which has no fixed rate to the Euro: give --rate"},
        {"rate 0", "SFR", "euro depot.fbq --out euro.fbq --rate 0",
         "--rate takes a positive number, not 0"},
        {"rate -1", "SFR", "euro depot.fbq --out euro.fbq --rate -1",
         "--rate takes a positive number, not -1"},
        {"rate abc", "SFR", "euro depot.fbq --out euro.fbq --rate abc",
         "--rate takes a positive number, not abc"},
        {"rate 1e63", "SFR", "euro depot.fbq --out euro.fbq --rate 1e63",
         "--rate must lie between 0.1 and 10 SFR per EUR, not 1e+63"},
        {"rate 1e-63", "SFR", "euro depot.fbq --out euro.fbq --rate 1e-63",
         "--rate must lie between 0.1 and 10 SFR per EUR, not 1e-63"},
        {"rate just above 10", "SFR", "euro depot.fbq --out euro.fbq --rate 10,01",
         "--rate must lie between 0.1 and 10 SFR per EUR, not 10.01"},
        {"rate just below 0.1", "SFR", "euro depot.fbq --out euro.fbq --rate 0.0999",
         "--rate must lie between 0.1 and 10 SFR per EUR, not 0.0999"},
        {"a rate against the fixed one", "DM", "euro depot.fbq --out euro.fbq --rate 2",
         "depot.fbq is in DM, whose rate is fixed at 1.95583 DM per EUR; --rate 2 contradicts"},
        {"already EUR", "EUR", "euro depot.fbq --out euro.fbq", "depot.fbq is already in EUR"},
        {"unreadable file", "DM", "euro junk.fbq --out euro.fbq", "junk.fbq: "},
        {"missing file", "DM", "euro missing.fbq --out euro.fbq", "missing.fbq: "},
        {"no --out", "DM", "euro depot.fbq", "euro needs --out OUT"},
        {"--out without a value", "DM", "euro depot.fbq --out", "--out needs a value"},
        {"unreadable currency file", "DM", "euro depot.fbq --out euro.fbq --currencies junk.fbq",
         "cannot read the currency table junk.fbq"},
        {"OUT cannot be written", "DM", "euro depot.fbq --out nowhere/euro.fbq",
         "cannot write nowhere/euro.fbq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        ASSERT_TRUE(WritePortfolioFile(dir.File("depot.fbq"), FileVersion{}, Sample(c.home)));
        ASSERT_TRUE(SaveCurrencyTable(dir.File("Waehrung.W10"), TableFor("DM")));
        {
            // The inner block closes the stream, so the bytes are written before the snapshot is
            // taken. The same file serves as a broken portfolio and as a broken currency table.
            std::ofstream junk(dir.File("junk.fbq"), std::ios::binary);
            junk << "no portfolio";
        }
        const auto before = Files(dir);

        const testing::ToolResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(Files(dir), before);
    }
}

TEST(EuroCommand, RefusesAnOutOpenInFalbrix) {
    testing::TempDir dir;
    ASSERT_TRUE(WritePortfolioFile(dir.File("depot.fbq"), FileVersion{}, Sample("DM")));
    ASSERT_TRUE(WritePortfolioFile(dir.File("euro.fbq"), FileVersion{}, Sample("ÖS")));
    ASSERT_TRUE(SaveCurrencyTable(dir.File("Waehrung.W10"), TableFor("DM")));
    const auto before = Files(dir);
    {
        // The lock lasts until the end of this block. The same command then succeeds below, which
        // shows that the lock was the only obstacle and that an existing OUT is none.
        testing::LockHolder window(dir.File("euro.fbq"));  // a running Falbrix with OUT open
        ASSERT_TRUE(window.Locked());
        const testing::ToolResult r = RunCli(dir, "euro depot.fbq --out euro.fbq");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("euro.fbq is open in a running Falbrix"), std::string::npos) << r.err;
        EXPECT_EQ(Files(dir), before);
    }
    EXPECT_EQ(RunCli(dir, "euro depot.fbq --out euro.fbq").exitCode, 0);
    EXPECT_NE(Files(dir), before);
}

}  // namespace
}  // namespace falbrix
