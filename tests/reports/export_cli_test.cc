// falbrix-cli export on the small portfolio: standard output and --out
// carry the same bytes, the two formats, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "small_portfolio.h"
#include "support/child_process.h"
#include "support/run_tool.h"

namespace falbrix {
namespace {

using testing::RunTool;
using testing::Slurp;
using testing::TempDir;
using testing::ToolResult;

// Runs the command-line tool in a temporary directory and judges it by exit code, output streams
// and the files it leaves. The fixture's constructor writes the default currency table and the
// small portfolio there, so each test starts from the same two files, and relative names in the
// arguments refer to that directory. Run supplies the command, the portfolio and a fixed day,
// which keeps the figures independent of the day the test runs; tests that vary those parts call
// RunTool themselves.
struct ExportCli : ::testing::Test {
    ExportCli() {
        const CurrencyTable currencies = CurrencyTable::Defaults();
        EXPECT_TRUE(SaveCurrencyTable(dir.File("Waehrung.W10"), currencies));
        EXPECT_TRUE(WritePortfolioFile(dir.File("depot.fbq"), FileVersion{},
                                       testing::SmallPortfolio(currencies)));
    }
    ToolResult Run(const std::string& args) const {
        return RunTool(FALBRIX_CLI, dir, "export depot.fbq --today 20.09.93 " + args);
    }
    TempDir dir;
};

TEST_F(ExportCli, StandardOutputAndFileCarryTheSameRows) {
    // The first case names no format and expects the German form, which pins the default. German
    // output starts with a UTF-8 byte order mark and separates by semicolons; the international
    // one has no mark, commas as separators and a decimal point.
    const struct {
        const char* options;
        const char* start;  // the first bytes: BOM and first column names
        const char* row;    // a row of the small portfolio, as written
    } cases[] = {
        {"--what positions", "\xEF\xBB\xBFTitel;Titel 2;WKN;",
         "Siemens Stammak;Stammaktien;723610;Volksbank Süd;Aktie;DM;12,5;05.03.93;651,5;"},
        {"--what positions --format intl", "Titel,Titel 2,WKN,",
         "Siemens Stammak,Stammaktien,723610,Volksbank Süd,Aktie,DM,12.5,05.03.93,651.5,"},
        {"--what transactions --format de", "\xEF\xBB\xBFTitel;Titel 2;WKN;", ";Verkaufskurs;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const ToolResult shown = Run(c.options);
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(shown.err, "");
        EXPECT_TRUE(shown.out.starts_with(c.start)) << shown.out.substr(0, 40);
        EXPECT_NE(shown.out.find(c.row), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("\r\n"), std::string::npos);

        // The output just checked is the expected content of the file. From the second case on,
        // out.csv already exists, so the call must also replace an earlier export.
        const ToolResult written = Run(std::string(c.options) + " --out out.csv");
        ASSERT_EQ(written.exitCode, 0) << written.err;
        EXPECT_EQ(written.out, "");
        EXPECT_EQ(Slurp(dir.File("out.csv")), shown.out);
    }
}

TEST_F(ExportCli, RefusesWhatItCannotDoAndLeavesOutAlone) {
    // Both streams are temporaries that close at the end of their statement, so the contents are
    // on disk before the tool starts.
    std::ofstream(dir.File("out.csv")) << "keep";
    std::ofstream(dir.File("junk.fbq")) << "no portfolio";
    // The cases break one thing each: the kind of rows missing or unknown, the format unknown, the
    // portfolio absent or unreadable, the target's directory absent. For wrong options the message
    // must name an accepted value.
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"export depot.fbq --out out.csv", "--what positions"},
        {"export depot.fbq --what prices --out out.csv", "--what positions"},
        {"export depot.fbq --what positions --format csv --out out.csv", "--format de"},
        {"export nothere.fbq --what positions --out out.csv", "nothere.fbq"},
        {"export junk.fbq --what positions --out out.csv", "junk.fbq"},
        {"export depot.fbq --what positions --out nodir/out.csv", "cannot write nodir/out.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = RunTool(FALBRIX_CLI, dir, c.args);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        // Checked apart from the exit code, so that a crash on bad input does not pass for a
        // refusal.
        EXPECT_FALSE(r.signalled);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(Slurp(dir.File("out.csv")), "keep");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("nodir")));
}

// A file a running Falbrix holds is no target for an export or a chart
// picture, as for every command that writes; once that Falbrix is gone the
// same call writes it.
TEST_F(ExportCli, RefusesATargetOpenInFalbrix) {
    ASSERT_TRUE(WritePortfolioFile(dir.File("andere.fbq"), FileVersion{}, PortfolioFileContent{}));
    // Export and chart are each tried on a second file and on the very portfolio they read.
    const struct {
        const char* args;
        const char* target;
    } cases[] = {
        {"export depot.fbq --what positions --out depot.fbq", "depot.fbq"},
        {"export depot.fbq --what transactions --out andere.fbq", "andere.fbq"},
        {"chart depot.fbq --kind posten --png andere.fbq", "andere.fbq"},
        {"chart depot.fbq --kind gewinn --svg depot.fbq", "depot.fbq"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string target = dir.File(c.target);
        const std::string before = Slurp(target);
        const std::string call = std::string(c.args) + " --today 20.09.93";
        {
            // The lock lives only as long as this block, so the second run below meets the same
            // target unlocked.
            testing::LockHolder window(target);
            ASSERT_TRUE(window.Locked());
            const ToolResult r = RunTool(FALBRIX_CLI, dir, call);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find(std::string(c.target) + " is open in a running Falbrix"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(Slurp(target), before);
        }
        const ToolResult r = RunTool(FALBRIX_CLI, dir, call);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(Slurp(target), before);
        // The successful run has overwritten the target. When that was depot.fbq, the next case
        // could no longer read its portfolio, so a readable one is put back.
        ASSERT_TRUE(WritePortfolioFile(target, FileVersion{},
                                       testing::SmallPortfolio(CurrencyTable::Defaults())));
    }
}

}  // namespace
}  // namespace falbrix
