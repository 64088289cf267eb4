// falbrix-cli report on the small portfolio: its lines against the reference
// files of this folder, its PDF read back with poppler's tools, its errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// Args is one string with shell quoting, so callers put single quotes around paths. Plain names
// such as depot.fbq are found in dir, where the tests write them.
ToolResult RunCli(const TempDir& dir, const std::string& args) {
    return RunTool(FALBRIX_CLI, dir, args);
}

// The output of a shell command.
std::string Output(const std::string& command) {
    TempDir dir;
    const std::string out = dir.File("out");
    // The redirection is appended, so the command must not redirect its own output. EXPECT rather
    // than ASSERT, because ASSERT needs a void function; after a failure the caller still gets
    // whatever was written.
    EXPECT_EQ(std::system((command + " >'" + out + "' 2>&1").c_str()), 0) << command;
    return Slurp(out);
}

// Void so that ASSERT_TRUE compiles. A failed write leaves this helper but not the calling test,
// which goes on to run the tool. The same currency table goes into both files.
void WriteSmallPortfolio(const std::string& file, const std::string& currencyFile) {
    const CurrencyTable currencies = CurrencyTable::Defaults();
    ASSERT_TRUE(SaveCurrencyTable(currencyFile, currencies));
    ASSERT_TRUE(WritePortfolioFile(file, FileVersion{}, testing::SmallPortfolio(currencies)));
}

TEST(ReportCli, LinesMatchTheReferenceFiles) {
    // In the build folder, so that the command printed for a missing
    // reference finds them.
    const std::string fixture = FALBRIX_FIXTURE_DIR;
    const std::string file = fixture + "/kleines-depot.fbq";
    const std::string currencies = fixture + "/Waehrung.W10";
    WriteSmallPortfolio(file, currencies);
    TempDir dir;
    for (const char* kind : {"depot", "transaktionen"}) {
        SCOPED_TRACE(kind);
        // The fixed day keeps the output comparable with a stored file. The string is built apart
        // from the call because the failure message below prints it again as a command to paste.
        const std::string args = "report '" + file + "' --kind " + kind +
                                 " --today 20.09.93 --currencies '" + currencies + "'";
        const ToolResult r = RunCli(dir, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string reference = std::string(FALBRIX_REFERENCE_DIR) + "/" + kind + ".txt";
        if (!std::filesystem::exists(reference)) {
            ADD_FAILURE() << "no reference " << reference
                          << "; look at the lines, then write it with\n  " << FALBRIX_CLI << " "
                          << args << " > '" << reference << "'";
            // Goes on with the next kind, so one run names every missing reference.
            continue;
        }
        EXPECT_EQ(r.out, Slurp(reference));
    }
}

TEST(ReportCli, WritesThePrintoutAsPdf) {
    TempDir dir;
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content = testing::SmallPortfolio(currencies);
    // 40 more shares: 3 x 44 + 11 body lines, 54 a page on A4.
    for (int i = 0; i < 40; ++i) {
        Position p;
        p.SetTitle("Aktie " + std::to_string(100 + i));
        p.SetNominal(10);
        p.SetPurchasePrice(100);
        p.SetPurchaseRate(1);
        p.SetPurchaseDate("01.07.93");
        p.SetInterestDate("00.00.00");
        content.portfolio.positions.SetAddMode();
        content.portfolio.positions.Put(p, false);
    }
    ASSERT_TRUE(WritePortfolioFile(dir.File("depot.fbq"), FileVersion{}, content));
    // Taken before any report runs; the comparison at the end of the test needs the bytes as first
    // written.
    const std::string stored = Slurp(dir.File("depot.fbq"));

    // Pages is text because it is compared with the tool's output, searched for in pdfinfo's and
    // passed to pdftotext as a page number.
    struct Case {
        const char* kind;
        const char* pages;
        const char* firstPage;
        const char* lastPage;
    };
    // The depot report has 3 x 44 + 11 = 143 body lines, so its pages take 54, 54 and 35, and the
    // closing block ends up on page 3. The added shares leave the transaction report at one page,
    // so there the first and last page are the same.
    const Case cases[] = {
        {"depot", "3", "Depotausdruck vom 20.09.93", "Depotbilanz:"},
        {"transaktionen", "1", "Transaktionsausdruck vom 20.09.93", "8% Bund 89/99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string pdf = dir.File(std::string(c.kind) + ".pdf");
        const ToolResult r = RunCli(dir, "report depot.fbq --today 20.09.93 --kind " +
                                             std::string(c.kind) + " --pdf '" + pdf + "'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // With --pdf the standard output holds just the page count and a newline.
        EXPECT_EQ(r.out, std::string(c.pages) + "\n");
        const std::string info = Output("pdfinfo '" + pdf + "'");
        // The blanks are pdfinfo's column padding and have to match exactly, here and for the
        // title.
        EXPECT_NE(info.find("Pages:           " + std::string(c.pages)), std::string::npos);
        // Titled as the report's heading, not with the portfolio's path.
        EXPECT_NE(info.find("Title:           " + std::string(c.firstPage) + "\n"),
                  std::string::npos)
            << info;
        // The final dash sends the text to standard output, where Output collects it; -layout
        // keeps text that shares a row together.
        const std::string first = Output("pdftotext -f 1 -l 1 -layout '" + pdf + "' -");
        EXPECT_NE(first.find(c.firstPage), std::string::npos) << first;
        // The umlaut also shows that text outside ASCII can be read back from the PDF.
        EXPECT_NE(first.find("Telefon geschäftlich: 089/7654321"), std::string::npos) << first;
        const std::string last =
            Output("pdftotext -f " + std::string(c.pages) + " -l " + c.pages + " '" + pdf + "' -");
        EXPECT_NE(last.find(c.lastPage), std::string::npos) << last;
    }
    // The depot report's totals are not saved back.
    EXPECT_EQ(Slurp(dir.File("depot.fbq")), stored);
}

// The PDF comes from the Qt output module next to the program; without it
// the text still works and the PDF fails with a message that names it.
TEST(ReportCli, PdfWithoutTheOutputModule) {
    TempDir dir;
    WriteSmallPortfolio(dir.File("depot.fbq"), dir.File("Waehrung.W10"));
    const std::string alone = testing::CopyAlone(FALBRIX_CLI, dir);

    const ToolResult pdf = RunTool(alone, dir, "report depot.fbq --kind depot --pdf x.pdf");
    // Checked apart from the exit code, so that a crash is not taken for an orderly refusal.
    EXPECT_FALSE(pdf.signalled);
    EXPECT_EQ(pdf.exitCode, 1);
    EXPECT_EQ(pdf.out, "");
    // rfind with position 0 tests for a prefix: it yields 0 if the message starts with this text
    // and npos otherwise.
    EXPECT_EQ(pdf.err.rfind("falbrix-cli: cannot load the PDF output: ", 0), 0u) << pdf.err;
    EXPECT_NE(pdf.err.find("falbrix-qt-output.so"), std::string::npos) << pdf.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.pdf")));
    // A file that was there stays as it was, and no temporary is left.
    {
        // The inner block closes the stream, so "alt" is on disk before the tool runs.
        std::ofstream old(dir.File("x.pdf"));
        old << "alt";
    }
    EXPECT_EQ(RunTool(alone, dir, "report depot.fbq --kind depot --pdf x.pdf").exitCode, 1);
    EXPECT_EQ(Slurp(dir.File("x.pdf")), "alt");
    // Matches names that begin with ".x.pdf", whatever follows. The old x.pdf lacks the leading
    // dot and passes.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().filename().string().rfind(".x.pdf", 0), 0u) << entry.path();

    const ToolResult text = RunTool(alone, dir, "report depot.fbq --kind depot");
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // The complete program runs on the same portfolio, so the text must not depend on the module
    // at all.
    EXPECT_EQ(text.out, RunCli(dir, "report depot.fbq --kind depot").out);
}

TEST(ReportCli, RefusesWhatItCannotDo) {
    TempDir dir;
    // A valid portfolio, so that the cases naming depot.fbq fail over their arguments and not over
    // the input.
    WriteSmallPortfolio(dir.File("depot.fbq"), dir.File("Waehrung.W10"));
    struct Case {
        const char* args;
        const char* error;
    };
    // Where the message goes on after the expected part, as for fehlt.fbq, the rest is left open,
    // since the check looks for a substring. The folder kein/ordner is not created.
    const Case cases[] = {
        {"report depot.fbq", "report needs --kind depot or --kind transaktionen"},
        {"report depot.fbq --kind bilanz", "report needs --kind depot or --kind transaktionen"},
        {"report depot.fbq --kind", "--kind needs a value"},
        {"report fehlt.fbq --kind depot", "fehlt.fbq: "},
        {"report depot.fbq --kind depot --pdf kein/ordner/x.pdf", "cannot write kein/ordner/x.pdf"},
        // A pipe stands for a device: it is not replaced by a file.
        {"report depot.fbq --kind depot --pdf rohr.pdf", "cannot write rohr.pdf"},
    };
    // Must exist before the loop reaches the last case. Mode 0600 lets the owner write, so
    // permissions are not what stops the tool. Nothing reads from the pipe, so a plain blocking
    // open for writing would hang the test.
    ASSERT_EQ(::mkfifo(dir.File("rohr.pdf").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.signalled);
        EXPECT_NE(r.err.find(std::string("falbrix-cli: ") + c.error), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    struct stat pipe {};
    ASSERT_EQ(::stat(dir.File("rohr.pdf").c_str(), &pipe), 0);
    // An error message alone would not show this: a finished file renamed over the pipe would
    // leave a regular file under the same name.
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
}

}  // namespace
}  // namespace falbrix
