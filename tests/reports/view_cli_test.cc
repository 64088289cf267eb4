// falbrix-cli transactions and analysis on the small portfolio: what the
// transactions view and the single-position analysis show, against the
// reference file of this folder, and the commands' errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "small_portfolio.h"
#include "support/run_tool.h"

namespace falbrix {
namespace {

using testing::RunTool;
using testing::Slurp;
using testing::TempDir;
using testing::ToolResult;

// Gives each test a folder of its own holding a currency table and a portfolio file, and keeps the
// same content in memory so that a test can count its positions.
class ViewCli : public ::testing::Test {
  protected:
    ViewCli() {
        const CurrencyTable currencies = CurrencyTable::Defaults();
        // The portfolio is built from the very table saved here, so the two files agree. EXPECT is
        // used because ASSERT cannot return from a constructor; a failed write is reported, but
        // the test body still runs.
        EXPECT_TRUE(SaveCurrencyTable(dir_.File("Waehrung.W10"), currencies));
        content_ = testing::SmallPortfolio(currencies);
        EXPECT_TRUE(WritePortfolioFile(dir_.File("depot.fbq"), FileVersion{}, content_));
    }
    ToolResult Run(const std::string& args) {
        // A fixed date keeps output that depends on the current day the same on every run.
        return RunTool(FALBRIX_CLI, dir_, args + " --today 20.09.93");
    }

    TempDir dir_;
    PortfolioFileContent content_;
};

// Every view of the sales and both pages of every position, one after the
// other, each under a line naming the command.
TEST_F(ViewCli, EveryViewAndPageMatchesTheReferenceFile) {
    std::vector<std::string> commands;
    for (int view = 0; view < 3; ++view)
        commands.push_back("transactions depot.fbq --view " + std::to_string(view));
    // The bound follows the portfolio, so a position added there brings two more commands and
    // needs a new reference file.
    for (int line = 0; line < content_.portfolio.positions.Count(); ++line)
        for (int page : {1, 2})
            commands.push_back("analysis depot.fbq --line " + std::to_string(line) + " --page " +
                               std::to_string(page));
    std::string all;
    for (const std::string& command : commands) {
        const ToolResult r = Run(command);
        // Stops at the first failing command, so incomplete output is neither compared nor written
        // as a candidate.
        ASSERT_EQ(r.exitCode, 0) << command << ": " << r.err;
        all += "== " + command + "\n" + r.out;
    }
    const std::string reference = std::string(FALBRIX_REFERENCE_DIR) + "/ansichten.txt";
    if (!std::filesystem::exists(reference)) {
        const std::string written = std::string(FALBRIX_FIXTURE_DIR) + "/ansichten.txt";
        std::ofstream(written) << all;
        // A missing reference fails the test even though the candidate was written; ADD_FAILURE
        // does not leave the function, hence the return before the file would be read.
        ADD_FAILURE() << "no reference " << reference << "; look at the lines of\n  " << written
                      << "\nthen copy it there";
        return;
    }
    EXPECT_EQ(all, Slurp(reference));
}

TEST_F(ViewCli, WrongArgumentsAreRefused) {
    struct Case {
        const char* args;
        const char* error;
    };
    // The value 1x shows that a number with trailing characters is refused, not read as 1. Line -1
    // fails as an argument, while 9 is well formed and fails against the list, so the small
    // portfolio must stay below ten positions.
    const Case cases[] = {
        {"transactions depot.fbq", "transactions needs --view 0, 1 or 2"},
        {"transactions depot.fbq --view 3", "transactions needs --view 0, 1 or 2"},
        {"transactions depot.fbq --view 1x", "transactions needs --view 0, 1 or 2"},
        {"transactions depot.fbq --view 0 --page 1", "unexpected argument --page"},
        {"analysis depot.fbq --page 1", "analysis needs --line N, a line of the list from 0"},
        {"analysis depot.fbq --line -1 --page 1",
         "analysis needs --line N, a line of the list from 0"},
        {"analysis depot.fbq --line 0 --page 3", "analysis needs --page 1 or 2"},
        {"analysis depot.fbq --line 9 --page 1", "the list has no line 9"},
        {"analysis fehlt.fbq --line 0 --page 1", "fehlt.fbq: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        // Only a part of the message is compared, which lets the missing file's case check just
        // the name at its start.
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace falbrix
