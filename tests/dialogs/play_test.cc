// falbrix-cli play: macro scripts on the program's real windows, end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "arithmetic/access_code.h"
#include "arithmetic/euro.h"
#include "arithmetic/save_load.h"
#include "data/currency_table.h"
#include "data/dates.h"
#include "data/numbers.h"
#include "data/portfolio_file.h"
#include "data/price_archive.h"
#include "data/real48.h"
#include "support/cheap_derivation.h"
#include "support/child_process.h"
#include "support/run_tool.h"

namespace falbrix::testing {
namespace {

// Multiplying by this turns a Euro price into DM: 120.50 EUR becomes 235.677515 DM. The expected
// values below are worked out with it instead of being copied from a run, so it has to equal the
// rate the program itself uses.
constexpr double kDm = 1.95583;  // DM per EUR, fixed

// Runs the command-line program as a child process in a temporary folder: a test writes a JSON
// script, plays it on a portfolio file, then compares exit code, stdout and stderr and reads the
// saved file back. The folder also collects what a run leaves there, such as the currency table,
// the settings and the price archive. Each test gets a fresh fixture and so a fresh folder, but
// the runs within one test share it and can affect one another.
class PlayTest : public ::testing::Test {
  protected:
    // An empty portfolio is there before each test body starts; tests that need content overwrite
    // it under the same name. The check is an EXPECT because the ASSERT macros return from the
    // function and do not compile in a constructor.
    PlayTest() { EXPECT_TRUE(WritePortfolioFile(dir_.File("leer.fbq"), FileVersion{}, {})); }

    // The fixed --today keeps dates, holding periods and yearly returns independent of the day the
    // tests run. Passing other options replaces the default as a whole, so a call that still wants
    // out.fbq has to name --save itself.
    ToolResult Play(const std::string& script, const std::string& options = "--save out.fbq") {
        // The stream is a temporary that dies at the semicolon, which flushes and closes the file
        // before the child process reads it. A named stream still open at the next line could
        // leave the script empty or cut off.
        std::ofstream(dir_.File("script.json")) << script;
        return RunTool(FALBRIX_CLI, dir_, "play leer.fbq script.json --today 16.12.26 " + options);
    }
    // The script on the DM sample, saved to out.fbq.
    ToolResult PlaySample(const std::string& script) {
        // The run works on a copy, so the sample that other tests compare with stays as it is.
        // Binary mode keeps its bytes from being changed by line-end translation.
        std::ofstream(dir_.File("beispiel.fbq"), std::ios::binary) << Slurp(FALBRIX_SAMPLE);
        std::ofstream(dir_.File("script.json")) << script;
        return RunTool(FALBRIX_CLI, dir_,
                       "play beispiel.fbq script.json --today 16.12.26 --save out.fbq");
    }
    // Reads back what --save wrote. The function returns a value, so it cannot use ASSERT: if the
    // file is missing or unreadable the test is marked as failed, but the caller still goes on
    // with whatever content there is, by default an empty portfolio.
    PortfolioFileContent Saved() {
        PortfolioFileContent c;
        EXPECT_TRUE(ReadPortfolioFile(dir_.File("out.fbq"), 1, c).ok());
        return c;
    }
    // Tells whether the run got as far as saving. It is meaningful where nothing earlier in the
    // same test has written out.fbq, as the folder is not emptied between runs.
    bool SavedExists() const { return std::ifstream(dir_.File("out.fbq")).good(); }

    TempDir dir_;
};

// Buys 100 at 650 with 25 of costs, in the currency of row 1 of WAUSWAHL. A window that opens
// while a "do" list is running is answered by the next step of the outer list, not by an action
// inside "do"; that is why WAUSWAHL and the closing question follow KAUFEN as steps of their own.
// The raw string keeps the JSON escapes, so the title arrives as Siemens "neu".
constexpr const char* kBuy = R"([
  {"menu": 201},
  {"dialog": "KAUFEN", "do": [
    {"type": [2020, "Siemens \"neu\""]}, {"type": [2024, "100"]}, {"focus": 2025},
    {"type": [2027, "650"]}, {"type": [2028, "25"]}, {"type": [2030, "0"]}, {"press": 1}]},
  {"dialog": "WAUSWAHL", "do": [{"choose": [2050, 1]}, {"press": 1}]},
  {"message": "no", "text": "Weitere Wertpapiere kaufen ?"}
])";

TEST_F(PlayTest, BuyThenSellAndSave) {
    // The last bracket in kBuy closes the list of steps. Cutting there and going on with a comma
    // lengthens the script; the added text has to bring the closing bracket back, or the script is
    // no JSON.
    const std::string script = std::string(kBuy).substr(0, std::string(kBuy).rfind(']')) + R"(,
  {"view": 2},
  {"select": 0},
  {"button": 24},
  {"dialog": "VERKAUF", "do": [
    {"type": [2119, "700"]}, {"type": [2120, "0"]}, {"type": [2116, "40"]}, {"press": 1}]},
  {"message": "yes"},
  {"dialog": "VAUSW", "do": [{"show": true}, {"press": 1}]}
])";
    const ToolResult r = Play(script);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The figures follow from the purchase. At a rate of 1.6135 the 40 sold cost 40 * 650 * 1.6135
    // = 41951.00, plus 40/100 of the 25 in costs, so 41961.00. They bring 40 * 700 * 1.6135 =
    // 45178.00. The gain is 3217.00, or 7.67 % of the cost. The whole of stdout is compared, so a
    // further window or control would fail here too.
    EXPECT_EQ(r.out,
              "dialog KAUFEN\n"
              "dialog WAUSWAHL\n"
              "message Weitere Käufe ? (question): Weitere Wertpapiere kaufen ?\n"
              "dialog VERKAUF\n"
              "message Verkauf bestätigen (question): Alle Eingaben korrekt ?\n"
              "dialog VAUSW\n"
              "control 1 visible \"OK\"\n"
              "control 2130 visible \"41961.00 DM\"\n"
              "control 2131 visible \"45178.00 DM\"\n"
              "control 2132 visible \"0.00 DM\"\n"
              "control 2133 visible \"3217.00 DM\"\n"
              "control 2134 visible \"7.67 % \"\n"
              "control 2135 visible \"\"\n"
              "control 2136 visible \"Ja\"\n");
    const PortfolioFileContent saved = Saved();
    // This has to stop the test on failure, since the next lines read position 0. The partial sale
    // leaves the one position in place with 100 - 40 = 60.
    ASSERT_EQ(saved.portfolio.positions.Count(), 1);
    EXPECT_EQ(saved.portfolio.positions.At(0).Title(), "Siemens \"neu\"");
    EXPECT_EQ(saved.portfolio.positions.At(0).Nominal(), 60);
    EXPECT_EQ(saved.transactions.Count(), 1);
}

// Two shares held eight and seventeen years, sold on the same day: the one
// bought in 2008 is past its year and tax-free, the one bought in 2009 is
// taxable whatever the holding. The sale balance and the sums say so.
TEST_F(PlayTest, TheSaleFollowsTheTaxLawOfItsDates) {
    // Returns the steps of one purchase with a trailing comma, so that several can be joined
    // inside one list. Title and date are pasted in as they are and must hold nothing that JSON
    // would need escaped.
    auto buy = [](const char* title, const char* date) {
        return std::string(R"({"menu": 201},
  {"dialog": "KAUFEN", "do": [
    {"type": [2020, ")") +
               title + R"("]}, {"type": [2024, "10"]}, {"focus": 2025},
    {"type": [2027, "100"]}, {"type": [2028, "0"]}, {"type": [2029, ")" +
               date +
               R"("]}, {"type": [2030, "0"]}, {"press": 1}]},
  {"dialog": "WAUSWAHL", "do": [{"choose": [2050, 0]}, {"press": 1}]},
  {"message": "no", "text": "Weitere Wertpapiere kaufen ?"},)";
    };
    const std::string sell = R"({"select": 0}, {"button": 24},
  {"dialog": "VERKAUF", "do": [
    {"type": [2119, "150"]}, {"type": [2120, "0"]}, {"type": [2121, "16.12.26"]},
    {"type": [2116, "10"]}, {"press": 1}]},
  {"message": "yes"},
  {"dialog": "VAUSW", "do": [{"show": true}, {"press": 1}]},)";
    const ToolResult r =
        Play("[" + buy("Alt 2008", "15.12.08") + buy("Neu 2009", "02.01.09") + R"({"view": 2},)" +
             sell + sell +
             R"({"button": 29}, {"dialog": "SUMMEN", "do": [{"show": true}, {"press": 1}]}
])");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    // Both sales gain 500 DM; the list shows the older purchase first.
    const std::size_t first = r.out.find("control 2136 visible \"Nein\"\n");
    const std::size_t second = r.out.find("control 2136 visible \"Ja\"\n");
    EXPECT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(second, std::string::npos) << r.out;
    EXPECT_LT(first, second) << r.out;
    EXPECT_NE(r.out.find("control 3034 visible \"500.00 DM\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("control 3035 visible \"500.00 DM\"\n"), std::string::npos) << r.out;
    const PortfolioFileContent saved = Saved();
    EXPECT_EQ(saved.transactions.Count(), 2);
    // The two sums are equal on the screen, so 3034 and 3035 alone would not show a mix-up between
    // them. Together with the order checked above, the header shows that one gain went to each
    // side.
    EXPECT_EQ(saved.portfolio.header.SumGainTaxable(), 500);
    EXPECT_EQ(saved.portfolio.header.SumGainTaxFree(), 500);
}

TEST_F(PlayTest, AnInputErrorIsAStepOfItsOwnAndShowQuotesTexts) {
    const ToolResult r = Play(R"([
  {"button": 25},
  {"dialog": "KAUFEN", "do": [
    {"type": [2020, "A \\ B \"C\""]}, {"show": true}, {"press": 1}, {"escape": true}]},
  {"message": "ok", "text": "Achtung, eine Zahl wurde falsch oder gar nicht eingegeben !!!  Bitte Korrigieren Sie!"},
  {"message": "ok"},
  {"message": "no"},
  {"menu": 202},
  {"message": "ok", "text": "Keine Wertpapiere im Depot!"},
  {"button": 26},
  {"message": "ok"}
])");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("control 2020 visible \"A \\\\ B \\\"C\\\"\"\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("message Eingabefehler (stop): Achtung, die Stückzahl wurde mit 0 "
                         "angegeben !!!  Bitte Korrigieren Sie!\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("message Wertpapiere editieren (exclamation): Keine Wertpapiere im "
                         "Depot!\n"),
              std::string::npos);
    // The script expects the error messages, so the run counts as a success and out.fbq is
    // written, without the purchase that was given up.
    EXPECT_EQ(Saved().portfolio.positions.Count(), 0);
}

// Each case breaks off at a different point, from reading the script to a dialog left open at the
// end. Steps are counted from 1 and quoted in compact JSON without blanks, which is the form the
// expected texts use.
TEST_F(PlayTest, TheFirstDifferenceStopsTheRunAndNothingIsSaved) {
    struct Case {
        const char* name;
        std::string script;
        const char* difference;  // a part of what stderr says
    };
    const Case cases[] = {
        {"another dialog", R"([{"menu": 201}, {"dialog": "VERKAUF"}])",
         "dialog KAUFEN opened, but the script expected step 2 {\"dialog\":\"VERKAUF\"}"},
        {"a message the script does not expect", R"([{"menu": 202}, {"menu": 201}])",
         "message \"Keine Wertpapiere im Depot!\" opened, but the script expected step 2"},
        {"another text", R"([{"menu": 202}, {"message": "ok", "text": "Anders"}])",
         "expected the message \"Anders\""},
        {"yes to an OK box", R"([{"menu": 202}, {"message": "yes"}])", "has only OK"},
        {"a message step where the main window waits",
         std::string(kBuy).substr(0, std::string(kBuy).rfind(']')) + R"(, {"message": "ok"}])",
         "the main window waits for the user, but the script expected step 5 "
         "{\"message\":\"ok\"}"},
        {"a step left over", R"([{"menu": 24340}, {"menu": 201}])",
         "step 2 {\"menu\":201} is left over"},
        {"a dialog still open", R"([{"menu": 201}, {"dialog": "KAUFEN", "do": []}])",
         "dialog KAUFEN is still open after its actions"},
        {"no such control", R"([{"menu": 201}, {"dialog": "KAUFEN", "do": [{"press": 4711}]}])",
         "dialog KAUFEN has no control 4711"},
        {"a hidden control",
         R"([{"menu": 201}, {"dialog": "KAUFEN", "do": [{"type": [2031, "5"]}]}])",
         "control 2031 of dialog KAUFEN cannot be used"},
        {"no such line", R"([{"select": 0}])", "the list has no line 0"},
        {"not a script", R"({"menu": 201})", "the script is a list of steps"},
        {"bad JSON", R"([{"menu": 201)", "the script is no JSON"},
        {"an unknown action", R"([{"menu": 201}, {"dialog": "KAUFEN", "do": [{"klick": 1}]}])",
         "step 2: unknown action \"klick\""},
        {"a wrong answer word", R"([{"message": "vielleicht"}])",
         "step 1: \"message\" takes \"ok\", \"yes\" or \"no\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = Play(c.script);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.difference), std::string::npos) << r.err;
        // The first line break has to be the last character, so the message is one line. An empty
        // stderr would pass this as well, since size() - 1 then wraps round to npos; the check
        // above is the one that demands a text.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        // The cases share one folder, so this also holds for the cases before: a file written by
        // one of them would still be lying here.
        EXPECT_FALSE(SavedExists());
    }
}

// The print dialog is a step of its own; --printer puts what is printed
// into a PDF file, and "Als PDF speichern" writes its file.
TEST_F(PlayTest, PrintingAndPdfFiles) {
    std::ofstream(dir_.File("beispiel.fbq"), std::ios::binary) << Slurp(FALBRIX_SAMPLE);
    // A print step takes a page range, "all", "pdf" for the way through the file dialog, or null.
    // Answering No to the replacement brings the file dialog back, so another "file" step has to
    // follow it. The last step asks for pages 2 to 9 of a document with one page and ends the run
    // with exit code 1, so it has to stay last.
    std::ofstream(dir_.File("script.json")) << R"([
      {"button": 34}, {"print": [1, 1], "copies": 2},
      {"menu": 404}, {"file": "umsatz"},
      {"menu": 403}, {"print": "pdf"}, {"file": "umsatz2.pdf"},
      {"menu": 404}, {"file": "umsatz"},
      {"message": "no", "text": "Die Datei umsatz.pdf existiert bereits. Soll sie ersetzt werden?"},
      {"file": "umsatz2.pdf"}, {"message": "yes"},
      {"menu": 304}, {"print": null},
      {"menu": 304}, {"print": [2, 9]}
    ])";
    const ToolResult r = RunTool(FALBRIX_CLI, dir_,
                                 "play beispiel.fbq script.json --today 16.12.26 --printer d.pdf");
    EXPECT_EQ(r.exitCode, 1);
    // "print 1" appears four times: for button 34, for menu 403 and for the two uses of menu 304.
    // The third and fourth "file" lines belong to one command, with the declined replacement
    // between them.
    EXPECT_EQ(r.out,
              "print 1\n"
              "file Als PDF speichern\n"
              "print 1\n"
              "file Als PDF speichern\n"
              "file Als PDF speichern\n"
              "message Als PDF speichern (question): Die Datei umsatz.pdf existiert bereits. "
              "Soll sie ersetzt werden?\n"
              "file Als PDF speichern\n"
              "message Als PDF speichern (question): Die Datei umsatz2.pdf existiert bereits. "
              "Soll sie ersetzt werden?\n"
              "print 1\n"
              "print 1\n");
    EXPECT_NE(r.err.find("the print dialog offers pages 1 to 1, not [2,9]"), std::string::npos)
        << r.err;
    // Gives the position of the page count in the output of pdfinfo, so npos means that it could
    // not read the file as a PDF. The number of pages is left open, unlike in the next line, where
    // one page in two copies has to make 2.
    const auto pages = [this](const char* pdf) {
        return RunTool("pdfinfo", dir_, pdf).out.find("Pages:           ");
    };
    EXPECT_NE(RunTool("pdfinfo", dir_, "d.pdf").out.find("Pages:           2"), std::string::npos);
    EXPECT_NE(pages("umsatz.pdf"), std::string::npos);  // the extension is added
    EXPECT_NE(pages("umsatz2.pdf"), std::string::npos);
    EXPECT_NE(RunTool("pdftotext", dir_, "umsatz.pdf -").out.find("Transaktionsausdruck"),
              std::string::npos);
    // The documents are titled as their headings read.
    const auto title = [this](const char* pdf) {
        const std::string info = RunTool("pdfinfo", dir_, pdf).out;
        const auto at = info.find("Title:");
        return at == std::string::npos ? info : info.substr(at, info.find('\n', at) - at);
    };
    EXPECT_EQ(title("d.pdf"), "Title:           Depotausdruck vom 16.12.26");
    EXPECT_EQ(title("umsatz2.pdf"), "Title:           Transaktionsausdruck vom 16.12.26");
    // Writing, replacing and declining to replace must not leave any file behind whose name begins
    // with a dot.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();

    // Without --printer there is none: the print fails with its message.
    std::ofstream(dir_.File("script.json")) << R"([{"button": 34}, {"message": "ok"}])";
    const ToolResult none = RunTool(FALBRIX_CLI, dir_, "play beispiel.fbq script.json");
    EXPECT_NE(none.out.find("message Print Error (stop): '"), std::string::npos) << none.out;
    EXPECT_NE(none.out.find("' not printed. Error encountered during print..\n"),
              std::string::npos);
    EXPECT_EQ(none.exitCode, 0) << none.err;
}

// Printing needs the Qt output module next to the program; without it the
// run stops at the first print, before its dialog (which needs the
// printer's page), with a message that names the module.
TEST_F(PlayTest, PrintingWithoutTheOutputModule) {
    std::ofstream(dir_.File("beispiel.fbq"), std::ios::binary) << Slurp(FALBRIX_SAMPLE);
    std::ofstream(dir_.File("script.json")) << R"([{"button": 34}, {"print": [1, 1]}])";
    // Runs a copy of the program that stands alone in the test folder, where the module is not
    // beside it.
    const ToolResult r = RunTool(CopyAlone(FALBRIX_CLI, dir_), dir_,
                                 "play beispiel.fbq script.json --printer d.pdf");
    // A missing module has to end in an ordinary exit with a message, not in a crash. The empty
    // stdout shows that not even the "print" line of the dialog came, and no started PDF file is
    // left.
    EXPECT_FALSE(r.signalled);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("falbrix-cli: the program stopped: cannot load the PDF output: "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("falbrix-qt-output.so"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("d.pdf")));
}

// The arguments go through the parser the other commands use, with the
// script as a second name; nothing runs when they are wrong.
TEST_F(PlayTest, WrongArgumentsAreRefused) {
    // A valid script is in place for every case, so an error can come from the arguments alone and
    // not from a missing or broken script.
    std::ofstream(dir_.File("script.json")) << kBuy;
    struct Case {
        const char* args;
        const char* error;
    };
    const Case cases[] = {
        {"play --save out.fbq", "play needs a portfolio file and a script"},
        {"play leer.fbq --save out.fbq", "play needs a portfolio file and a script"},
        {"play leer.fbq script.json extra.json --save out.fbq", "unexpected argument extra.json"},
        {"play leer.fbq script.json --view 1 --save out.fbq", "unexpected argument --view"},
        {"play leer.fbq script.json --save", "--save needs a value"},
        {"play leer.fbq script.json --today 32.12.26 --save out.fbq",
         "--today takes a date TT.MM.JJ"},
        {"play leer.fbq fehlt.json --save out.fbq", "cannot read fehlt.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = RunTool(FALBRIX_CLI, dir_, c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // The dialog lines go to stdout as the script runs, so an empty stdout means that no
        // window was opened.
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(SavedExists());
    }
}

// A file a running Falbrix holds is not written, neither as the script's
// own file nor as another; the script does not even start.
TEST_F(PlayTest, SaveRefusesAFileOpenInFalbrix) {
    // The first round locks the file that is played and saved over, the second a file that is just
    // the target. Both have to be refused with the same message, in which the name stands as it
    // was given.
    for (const char* out : {"leer.fbq", "out.fbq"}) {
        SCOPED_TRACE(out);
        ASSERT_TRUE(WritePortfolioFile(dir_.File(out), FileVersion{}, {}));
        const std::string before = Slurp(dir_.File(out));
        // Holds the file as a running program would until the end of this round. The run after the
        // loop needs leer.fbq free again, so the holder must not be moved out of the loop.
        testing::LockHolder window(dir_.File(out));
        // Without the lock the run would simply succeed and the checks below would fail for a
        // misleading reason, so the test stops here.
        ASSERT_TRUE(window.Locked());
        const ToolResult r = Play(kBuy, std::string("--save ") + out);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(std::string(out) + " is open in a running Falbrix"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        // The whole content is compared, since the refusal must not leave a shortened or
        // half-written file.
        EXPECT_EQ(Slurp(dir_.File(out)), before);
    }
    // The script's own file, which its window holds while it runs, is saved.
    const ToolResult r = Play(kBuy, "--save leer.fbq");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    PortfolioFileContent c;
    ASSERT_TRUE(ReadPortfolioFile(dir_.File("leer.fbq"), 1, c).ok());
    EXPECT_EQ(c.portfolio.positions.Count(), 1);
}

// One script per family of the later dialogs, on two purchases of one share.
TEST_F(PlayTest, IncomeMergeCapitalAndSettings) {
    // The positions are put straight into the file, without the purchase dialog, so no money was
    // booked for them and the liquidity starts at 0. The expected balances below build on that.
    // The two lots are 100 at 50 and 300 at 60.
    PortfolioFileContent two;
    for (double price : {50.0, 60.0}) {
        Position p;
        p.SetTitle("Siemens");
        p.SetNominal(price == 50.0 ? 100 : 300);
        p.SetPurchasePrice(price);
        p.SetPurchaseRate(1);
        p.SetPurchaseDate("05.03.93");
        two.portfolio.positions.SetAddMode();
        two.portfolio.positions.Put(Position::FromPurchaseInput(p), true);
    }
    // Each case plays this file and saves to out.fbq, so each starts from the same two lots and
    // none sees what another has booked.
    ASSERT_TRUE(WritePortfolioFile(dir_.File("leer.fbq"), FileVersion{}, two));
    struct Case {
        const char* name;
        const char* script;
        std::function<void(const PortfolioFileContent&)> check;
    };
    const Case cases[] = {
        {"a dividend", R"([
          {"select": 1}, {"menu": 205},
          {"dialog": "FORALL", "titleBar": false, "do": [{"type": [2301, "100"]}, {"type": [2302, "1,5"]},
            {"type": [2303, "25"]}, {"type": [2311, "56,25"]}, {"press": 1}]}])",
         [](const PortfolioFileContent& c) {
             // 100 pieces at 1,5 each give 150. The input uses the decimal comma; were it not
             // understood, the amount would differ. The 56,25 typed into 2311 is booked as it
             // stands.
             EXPECT_EQ(c.portfolio.positions.At(1).Income(), 150);
             EXPECT_EQ(c.portfolio.header.SumTaxCredit(), 56.25);
         }},
        {"a merge, then the delete of what is left", R"([
          {"menu": 210},
          {"dialog": "AAUSWAHL", "do": [{"choose": [2060, 1]}, {"press": 1}]},
          {"message": "yes", "text": "Ist die Auswahl richtig ?"},
          {"button": 30},
          {"dialog": "AERASE", "do": [{"show": true}, {"press": 1}]}])",
         [](const PortfolioFileContent& c) {
             EXPECT_EQ(c.portfolio.positions.Count(), 0);
             // The merged lot costs 100 * 50 + 300 * 60 = 23000, which is 57.50 for each of the
             // 400. Deleting it gives back the full amount, so the average price must not lose
             // anything in rounding.
             EXPECT_EQ(c.portfolio.header.Liquidity(), 23000);  // 400 at 57.50 back
         }},
        {"capital and a depot fee", R"([
          {"menu": 303}, {"dialog": "GRUNDK", "do": [{"type": [4010, "5000"]}, {"press": 1}]},
          {"menu": 306}, {"dialog": "GRUNDK", "do": [{"type": [4010, "12,5"]}, {"press": 1}]}])",
         [](const PortfolioFileContent& c) {
             // Both menus open the same dialog GRUNDK with the same field, so the menu command
             // alone decides what the amount means. The fee lowers the liquidity, 5000 - 12.5 =
             // 4987.5, and leaves the capital as it was.
             EXPECT_EQ(c.portfolio.header.Capital(), 5000);
             EXPECT_EQ(c.portfolio.header.Liquidity(), 4987.5);
         }},
        {"master data and settings", R"([
          {"menu": 307}, {"dialog": "STAMM", "do": [{"type": [4202, "Muster"]}, {"press": 1}]},
          {"menu": 502}, {"dialog": "OPTIONEN", "do": [{"type": [1007, "20"]}, {"press": 1}]},
          {"menu": 503}, {"dialog": "PARA", "do": [{"press": 5103}, {"press": 1}]}])",
         [this](const PortfolioFileContent& c) {
             EXPECT_EQ(c.portfolio.header.LastName(), "Muster");
             // 20 percent typed in is kept as the factor 1 - 20/100 = 0.8. That number has no
             // exact binary form and the file holds it in the 48-bit format, so the expected value
             // has to be rounded the same way; the plain double 0.8 would not be equal.
             EXPECT_EQ(c.portfolio.header.StopLossFactor(kShare), RoundToReal48(0.8));
             ProgramSettings settings;
             // The choice made in PARA is not part of the portfolio but goes into a settings file
             // in the folder of the run, so this case reads that file as well.
             EXPECT_TRUE(LoadSettings(dir_.File("Falkonf.cfg"), settings).ok);
             EXPECT_EQ(settings.FontSize, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = Play(c.script);
        EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        c.check(Saved());
    }
}

// The change to the Euro: the radio button, the question of a DM portfolio,
// the rate input of an SFR one with a refused rate asked again.
TEST_F(PlayTest, TheChangeToTheEuro) {
    struct Case {
        const char* trade;
        const char* agree;
        double liquidity;
    };
    // The order of the cases counts: both run in one folder, and the first leaves the currency
    // table in Euro for the second. The expected amounts are 1000 / 1.95583 = 511.29, rounded to
    // the cent, and 1000 / 1.6 = 625 with the rate typed in at the second attempt.
    const Case cases[] = {
        {"DM",
         R"({"message": "yes", "text": "Das Depot wird zum amtlichen Umrechnungskurs 1 EUR = 1,95583 DM auf Euro umgestellt. Fortfahren?"})",
         511.29},
        {"SFR", R"({"dialog": "INPUTDIALOG", "do": [{"type": [101, "0"]}, {"press": 1}]},
          {"message": "ok", "text": "Achtung, eine Zahl wurde falsch oder gar nicht eingegeben !!!  Bitte Korrigieren Sie!"},
          {"dialog": "INPUTDIALOG", "do": [{"type": [101, "1,6"]}, {"press": 1}]})",
         625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trade);
        PortfolioFileContent depot;
        depot.portfolio.header.SetTradeCurrency(c.trade);
        depot.portfolio.header.SetLiquidity(1000);
        ASSERT_TRUE(WritePortfolioFile(dir_.File("leer.fbq"), FileVersion{}, depot));
        // Only the steps after the radio button differ between the cases, and they are put in here
        // as text. Each "agree" is one or more whole steps without a comma at the end, because the
        // bracket follows directly.
        const ToolResult r = Play(std::string(R"([{"menu": 502},
          {"dialog": "OPTIONEN", "do": [{"press": 1012}, {"press": 1}]},)") +
                                  c.agree + "]");
        EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        const PortfolioFileContent saved = Saved();
        EXPECT_EQ(saved.portfolio.header.TradeCurrency(), "EUR");
        EXPECT_EQ(saved.portfolio.header.Liquidity(), RoundToReal48(c.liquidity));
    }
    // The DM portfolio changed the folder's table; the SFR one found it so.
    CurrencyTable table;
    ASSERT_TRUE(LoadCurrencyTable(dir_.File("Waehrung.W10"), table).ok);
    EXPECT_EQ(table.Code(0), "EUR");
}

// The sample converted in the window and by the command-line tool: the same
// portfolio file and the same currency file, so every figure either shows
// is the same.
TEST_F(PlayTest, TheWindowAndTheToolChangeToTheEuroAlike) {
    // Each way gets a folder of its own, as both write out.fbq and Waehrung.W10. In one shared
    // folder the second run would find the table already changed, and the files could not be
    // compared.
    TempDir tool;
    for (TempDir* dir : {&dir_, &tool})
        std::ofstream(dir->File("beispiel.fbq"), std::ios::binary) << Slurp(FALBRIX_SAMPLE);
    std::ofstream(dir_.File("script.json")) << R"([{"menu": 502},
      {"dialog": "OPTIONEN", "do": [{"press": 1012}, {"press": 1}]},
      {"message": "yes", "text": "Das Depot wird zum amtlichen Umrechnungskurs 1 EUR = 1,95583 DM auf Euro umgestellt. Fortfahren?"}
    ])";
    const ToolResult window =
        RunTool(FALBRIX_CLI, dir_, "play beispiel.fbq script.json --today 16.12.26 --save out.fbq");
    ASSERT_EQ(window.exitCode, 0) << window.err << window.out;
    const ToolResult converted =
        RunTool(FALBRIX_CLI, tool, "euro beispiel.fbq --out out.fbq --today 16.12.26");
    ASSERT_EQ(converted.exitCode, 0) << converted.err;

    // Compared inside EXPECT_TRUE, so a difference does not print two binary files into the log.
    EXPECT_TRUE(Slurp(dir_.File("out.fbq")) == Slurp(tool.File("out.fbq")));
    EXPECT_TRUE(Slurp(dir_.File("Waehrung.W10")) == Slurp(tool.File("Waehrung.W10")));
    // And converted: in Euro, the liquidity divided and rounded to the cent.
    PortfolioFileContent before, after;
    ASSERT_TRUE(ReadPortfolioFile(FALBRIX_SAMPLE, 1, before).ok());
    ASSERT_TRUE(ReadPortfolioFile(tool.File("out.fbq"), 1, after).ok());
    EXPECT_EQ(after.portfolio.header.TradeCurrency(), "EUR");
    // The steps have to be in this order: divide, round to the cent, then round to the 48-bit
    // format of the file. Without the last one an equal amount could still differ in its final
    // bits.
    EXPECT_EQ(after.portfolio.header.Liquidity(),
              RoundToReal48(RoundToCent(before.portfolio.header.Liquidity() / 1.95583)));
}

// The sample in Euro, opened in a fresh folder (whose table starts in DM):
// the table is changed over after Ja, and the balance is the DM sample's
// (90605.00 DM, 0.67 %) divided by 1.95583.
TEST_F(PlayTest, TheEuroSampleInAFreshFolder) {
    std::ofstream(dir_.File("beispiel.fbq"), std::ios::binary) << Slurp(FALBRIX_EURO_SAMPLE);
    // The question about the table is answered before the first button, since it comes up as soon
    // as the portfolio is opened. The run has no --save, and the changed table is written to the
    // folder nonetheless.
    std::ofstream(dir_.File("script.json")) << R"([
      {"message": "yes", "text": "Die Währungstabelle ist noch nicht auf Euro umgestellt. Sie wird zum amtlichen Umrechnungskurs 1 EUR = 1,95583 DM auf Euro umgestellt. Fortfahren?"},
      {"button": 20}, {"dialog": "BILANZ", "do": [{"show": true}, {"press": 1}]}
    ])";
    const ToolResult r =
        RunTool(FALBRIX_CLI, dir_, "play beispiel.fbq script.json --today 16.12.26");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* shown :
         {"control 3013 visible \"46325.60 EUR\"\n", "control 3015 visible \"0.67 % \"\n"})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << r.out;
    CurrencyTable table;
    ASSERT_TRUE(LoadCurrencyTable(dir_.File("Waehrung.W10"), table).ok);
    EXPECT_EQ(table.Code(0), "EUR");
}

// The report screens on the sample portfolio: the balance and the sums, the
// analysis stepped on to its next position, the transactions view with its
// balance and an undo answered No, and the deletion cancelled.
TEST_F(PlayTest, TheReportScreens) {
    std::ofstream(dir_.File("beispiel.fbq"), std::ios::binary) << Slurp(FALBRIX_SAMPLE);
    std::ofstream(dir_.File("script.json")) << R"([
      {"button": 20}, {"dialog": "BILANZ", "do": [{"show": true}, {"press": 1}]},
      {"button": 29}, {"dialog": "SUMMEN", "do": [{"show": true}, {"press": 1}]},
      {"select": 3}, {"button": 27},
      {"dialog": "EPANALYSE", "do": [{"press": 31}, {"press": 1121}, {"show": true}, {"press": 1}]},
      {"menu": 401},
      {"dialog": "DISPLAY2", "do": [{"press": 3052}, {"show": true}, {"press": 20},
        {"choose": [3000, 0]}, {"press": 33}, {"press": 1}]},
      {"dialog": "TBILANZ", "do": [{"show": true}, {"press": 1}]},
      {"message": "no", "text": "Achtung, soll die ausgewählte Transaktion wieder rückgängig gemacht werden ?"},
      {"menu": 402},
      {"dialog": "TAUSWAHL", "do": [{"show": true}, {"press": 2}]}
    ])";
    const ToolResult r =
        RunTool(FALBRIX_CLI, dir_, "play beispiel.fbq script.json --today 16.12.26 --save out.fbq");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each text is looked for on its own, so the order of the windows is not checked here. The
    // gain of 446.47 is not the difference of the two amounts beside it as printed (4459.09 -
    // 4012.61 = 446.48), so an expected figure should not be worked out from its rounded
    // neighbours.
    for (const char* shown : {
             "control 3013 visible \"90605.00 DM\"\n",
             "control 3015 visible \"0.67 % \"\n",
             "control 3022 visible \"16.12.26\"\n",
             "control 3034 visible \"446.47 DM\"\n",
             "control 1100 visible \"   20000 Stk Nullkupon 2030 gekauft am 01.09.26 / Währung: "
             "Deutsche Mark\"\n",
             "control 1108 visible \"  Laufzeit bis 01.07.30\"\n",
             "control 3001 visible \"Name             Kaufwert    VK-Wert    Zins/Div.  Gewinn    "
             "Gew.%    Gew/Jahr\"\n",
             "line 3000 0 \"Coca-Cola          4012.61    4459.09      0.00     446.47    11.13    "
             "13.01  A\"\n",
             "control 4305 visible \"11.13 %\"\n",
             "line 2060 0 \"      60 * Coca-Cola         12.01.26\"\n",
         })
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << r.out;
    // The one transaction of the sample is still there, which covers both the undo answered with
    // No and the deletion that was cancelled.
    EXPECT_EQ(Saved().transactions.Count(), 1);
}

// A bank's price list in German form (cp1252, quoted, a line before the
// header and a total after the rows) and the ECB's daily XML, both from the
// menus, then the export: what the user reads, and what the files hold.
TEST_F(PlayTest, PricesAndRatesFromFilesAndTheExport) {
    // The bytes are cp1252: \xFC is ü and \xE4 is ä. The literal is split after \xFC because a hex
    // escape takes in every hex digit that follows, and the c of "ck" is one; in "W\xE4hrung" the
    // h is none, so no split is needed.
    std::ofstream(dir_.File("kurse.csv"), std::ios::binary)
        << ";\r\n\"St\xFC"
           "ck/Nom.\";\"Bezeichnung\";\"WKN\";\"ISIN\";\"W\xE4hrung\";\"Akt. "
           "Kurs\";\"Datum\";\r\n"
           "\"80\";\"BASF\";\"515100\";\"\";\"EUR\";\"120,50\";\"15.12.2026\";\r\n"
           "\"60\";\"Coca-Cola\";\"\";\"US1912161007\";\"USD\";\"52,10\";\"15.12.2026\";\r\n"
           "\"20\";\"Siemens\";\"\";\"DE0007236101\";\"EUR\";\"150,00\";\"15.12.2026\";\r\n"
           "\"10000\";\"Bund\";\"113520\";\"\";\"DM\";\"--\";\"--\";\r\n"
           ";\"Summe\";;;;;;\r\n";
    std::ofstream(dir_.File("eurofxref.xml"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
           "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">\n"
           "<Cube><Cube time='2026-12-16'>\n"
           "<Cube currency='USD' rate='1.0523'/><Cube currency='JPY' rate='161.54'/>\n"
           "<Cube currency='GBP' rate='0.8312'/><Cube currency='CHF' rate='0.9412'/>\n"
           "</Cube></Cube></gesmes:Envelope>\n";
    // Coca-Cola's ISIN names no German WKN: the summary offers to assign
    // it, and the list is read again with it.
    const ToolResult r = PlaySample(R"([
      {"menu": 211}, {"file": "kurse.csv"},
      {"dialog": "KURSBER", "do": [{"show": true}, {"press": 3382}]},
      {"dialog": "ZUORDNEN", "do": [{"choose": [3391, 0]}, {"choose": [3392, 1]}, {"press": 3393},
                                    {"show": true}, {"press": 1}]},
      {"message": "ok"},
      {"menu": 310}, {"file": "eurofxref.xml"}, {"message": "ok"},
      {"menu": 311}, {"dialog": "EXPORT", "do": [{"press": 1}]}, {"file": "depot"},
      {"message": "ok"}
    ])");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    // Rows are numbered by their line in the file, so BASF, after the single semicolon and the
    // header, is "Zeile 3". DE0007236101 contains the WKN 723610, while the US number contains
    // none. The second reading reports one new price, because the prices of BASF and Siemens were
    // taken over in the first. The ECB quotes units per Euro and the table holds DM per unit:
    // 1.95583 / 1.0523 = 1.85862.
    EXPECT_EQ(r.out,
              "file Kurse importieren\n"
              "dialog KURSBER\n"
              "control 1 visible \"OK\"\n"
              "control 3381 visible \"\"\n"
              "control 3382 visible \"Zuordnen …\"\n"
              "line 3381 0 \"2 Positionen haben einen neuen Kurs.\"\n"
              "line 3381 1 \"2 Kurse ins Kursarchiv übernommen.\"\n"
              "line 3381 2 \"Zeile 3: Kurs für WKN 515100 aus EUR umgerechnet\"\n"
              "line 3381 3 \"Zeile 4: ISIN US1912161007 enthält keine deutsche WKN\"\n"
              "line 3381 4 \"Zeile 5: Kurs für WKN 723610 aus EUR umgerechnet\"\n"
              "line 3381 5 \"Zeile 6: Kurs fehlt\"\n"
              "dialog ZUORDNEN\n"
              "control 1 visible \"OK\"\n"
              "control 2 visible \"Abbrechen\"\n"
              "control 3391 visible \"\"\n"
              "control 3392 visible \"\"\n"
              "control 3393 visible \"Zuordnen\"\n"
              "control 3394 visible \"US1912161007 gehört zu WKN 850663\"\n"
              "line 3392 0 \"BASF  515100\"\n"
              "line 3392 1 \"Coca-Cola  850663\"\n"
              "line 3392 2 \"Siemens  723610\"\n"
              "line 3392 3 \"6% Bund 26/33  113520\"\n"
              "line 3392 4 \"Nullkupon 2030  113730\"\n"
              "message Kurse importieren (information): 1 Position hat einen neuen Kurs.\n"
              "1 Kurs ins Kursarchiv übernommen.\n"
              "file Währungskurse importieren\n"
              "message Währungskurse importieren (information): Kurse der Europäischen "
              "Zentralbank vom 16.12.2026 in DM\n"
              "Aktualisiert (4):\n"
              "  US$: 1,6135 -> 1,85862\n"
              "  Yen: 0,01267 -> 0,0121074\n"
              "  BP: 2,907 -> 2,35302\n"
              "  SFR: 1,1351 -> 2,07802\n"
              "Fester Kurs zum Euro (6):\n"
              "  FF: 0,298164\n"
              "  SP: 0,0117548\n"
              "  IL: 0,0010101\n"
              "  ÖS: 0,142136\n"
              "  HG: 0,887517\n"
              "  BF: 0,0484838\n"
              "Unverändert, nicht in der Datei (2): Au$, Ca$\n"
              "dialog EXPORT\n"
              "file Exportieren\n"
              "message Exportieren (information): Es wurden 5 Wertpapierposten in die Datei "
              "depot.csv exportiert.\n");

    // EUR prices in the DM portfolio at the fixed rate; Siemens' new low on
    // the row's date.
    const PortfolioFileContent saved = Saved();
    // The positions are read by their place in the sample, the same order in which ZUORDNEN lists
    // them: BASF, Coca-Cola, Siemens.
    const Position& basf = saved.portfolio.positions.At(0);
    const Position& siemens = saved.portfolio.positions.At(2);
    EXPECT_EQ(basf.CurrentPrice(), RoundToReal48(120.50 * kDm));
    EXPECT_EQ(siemens.CurrentPrice(), RoundToReal48(150.00 * kDm));
    EXPECT_EQ(siemens.LowDate(), "15.12.26");
    // Coca-Cola in dollars, once its ISIN was assigned; the archive keeps the
    // assignment and every row as it stands.
    const Position& coca = saved.portfolio.positions.At(1);
    EXPECT_EQ(coca.Title(), "Coca-Cola");
    // The row is in USD and so is the position, so the price is taken as it stands, with no fixed
    // rate applied.
    EXPECT_EQ(coca.CurrentPrice(), RoundToReal48(52.10));
    std::string error;
    const auto archive = PriceArchive::Open(dir_.File(kArchiveFileName), error);
    ASSERT_TRUE(archive) << error;
    EXPECT_EQ(archive->WknOfIsin("US1912161007"), "850663");
    EXPECT_EQ(archive->Prices("850663"),
              (std::vector<ArchivedPrice>{
                  {DayNumber(2026, 12, 15), 52.10, "USD", PriceOrigin::kImport}}));
    // The archive keeps price and currency as the row gave them, 120.50 in EUR, although the
    // position itself now holds the DM amount.
    EXPECT_EQ(archive->Prices("515100").at(0).currency, "EUR");
    // The archived rate is the ECB's own figure, dollars per Euro. Its inverse times the DM rate
    // goes into the table, which is checked next.
    EXPECT_EQ(archive->Rates("USD"),
              (std::vector<ArchivedRate>{{DayNumber(2026, 12, 16), 1.0523}}));
    CurrencyTable table;
    ASSERT_TRUE(LoadCurrencyTable(dir_.File("Waehrung.W10"), table).ok);
    EXPECT_EQ(table.Rate(1), RoundToReal48(kDm / 1.0523));

    // The export: a BOM, the German form, the rates and prices just booked.
    const std::string csv = Slurp(dir_.File("depot.csv"));
    // The file has to begin with the three bytes of the UTF-8 byte order mark, directly before the
    // first heading. The fields are separated by semicolons, as the numbers use the comma: 120.50
    // * 1.95583 is written 235,677515.
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBFTitel;Titel 2;WKN;Bank;Art;Währung;")) << csv;
    EXPECT_NE(csv.find("\r\nBASF;Namensaktien;515100;"), std::string::npos) << csv;
    EXPECT_NE(csv.find(";235,677515;"), std::string::npos) << csv;
    // The rate as the table stores it, and its change since the save.
    EXPECT_NE(csv.find(";1,85862396655;"), std::string::npos) << csv;
    // The change is the new rate less the old one, 1.85862396655 - 1.6135 = 0.24512396655. The
    // digits come from the rate as stored, not from the six places shown in the message.
    EXPECT_NE(csv.find(";0,24512396655;"), std::string::npos) << csv;
}

// A list without a header the reader knows, driven through SPALTEN by a
// script: a bank's Euro row for the DM sample's bond books its percent as
// it stands, the share's price is converted.
TEST_F(PlayTest, TheColumnDialogOfAListWithoutKnownHeader) {
    // The first line is no header and the second uses headings the reader does not recognise, so
    // it asks for the columns through SPALTEN. Both rows say EUR, which is what sets the bond and
    // the share apart in the result.
    std::ofstream(dir_.File("kurse.csv"), std::ios::binary)
        << "Depot 4711\r\n"
           "Nummer;Name;Whg;Wert;Stand\r\n"
           "113520;6% Bund 26/33;EUR;101,50;16.12.2026\r\n"
           "515100;BASF;EUR;60,00;16.12.2026\r\n";
    const ToolResult r = PlaySample(R"([
      {"menu": 211}, {"file": "kurse.csv"},
      {"dialog": "SPALTEN", "do": [{"choose": [3201, 0]}, {"choose": [3202, 3]},
        {"choose": [3203, 5]}, {"choose": [3204, 3]}, {"press": 3205}, {"press": 1}]},
      {"message": "ok"}
    ])");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.out,
              "file Kurse importieren\n"
              "dialog SPALTEN\n"
              "message Kurse importieren (information): 2 Positionen haben einen neuen Kurs.\n"
              "2 Kurse ins Kursarchiv übernommen.\n"
              "Zeile 4: Kurs für WKN 515100 aus EUR umgerechnet\n");
    const PortfolioFileContent saved = Saved();
    // Counts the two securities met. Without it the loop would pass if neither were in the
    // portfolio, as no price would then be compared.
    int found = 0;
    for (int i = 0; i < saved.portfolio.positions.Count(); ++i) {
        const Position& p = saved.portfolio.positions.At(i);
        if (p.SecurityNo() == "113520") {
            EXPECT_EQ(p.CurrentPrice(), RoundToReal48(101.50));
            ++found;
        } else if (p.SecurityNo() == "515100") {
            EXPECT_EQ(p.CurrentPrice(), RoundToReal48(60 * kDm));
            ++found;
        }
    }
    EXPECT_EQ(found, 2);
}

// GRAFIK lists the data of its chart as the lines of its chart control,
// as `falbrix-cli chart` prints them; the empty portfolio its notice.
TEST_F(PlayTest, TheChartsAsLines) {
    std::ofstream(dir_.File("beispiel.fbq"), std::ios::binary) << Slurp(FALBRIX_SAMPLE);
    std::ofstream(dir_.File("script.json")) << R"([
      {"menu": 312},
      {"dialog": "GRAFIK", "do": [{"press": 3102}, {"show": true}, {"press": 3104}, {"show": true},
        {"press": 1}]}
    ])";
    const ToolResult r =
        RunTool(FALBRIX_CLI, dir_, "play beispiel.fbq script.json --today 16.12.26");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const ToolResult kinds =
        RunTool(FALBRIX_CLI, dir_, "chart beispiel.fbq --kind gattung --today 16.12.26");
    const ToolResult gains =
        RunTool(FALBRIX_CLI, dir_, "chart beispiel.fbq --kind gewinn --today 16.12.26");
    ASSERT_EQ(kinds.exitCode, 0) << kinds.err;
    // The expected output is put together from the output of the chart command, so the test
    // follows the sample's data by itself. The two charts have to stand in the order in which the
    // script presses 3102 and 3104.
    std::string expected = "dialog GRAFIK\n";
    for (const auto& [title, data] : {std::pair{"Depotstruktur nach Gattung", kinds.out},
                                      {"Gewinn/Verlust je Posten", gains.out}}) {
        expected +=
            "control 1 visible \"OK\"\n"
            "control 3101 visible \"Depotstruktur nach Posten\"\n"
            "control 3102 visible \"nach Gattung\"\n"
            "control 3103 visible \"nach Währung\"\n"
            "control 3104 visible \"Gewinn/Verlust je Posten\"\n"
            "control 3105 visible \"Kursspanne\"\n";
        expected += std::string("control 3110 visible \"") + title + "\"\n";
        expected +=
            "control 3111 visible \"Als Bild speichern …\"\n"
            "control 3112 visible \"Drucken …\"\n";
        std::istringstream lines(data);
        int n = 0;
        // Numbering starts again at 0 for each chart. The lines are put between quotes unchanged,
        // while "show" escapes quotes and backslashes, so this fits as long as the chart data
        // holds neither.
        for (std::string line; std::getline(lines, line); ++n)
            expected += "line 3110 " + std::to_string(n) + " \"" + line + "\"\n";
    }
    EXPECT_EQ(r.out, expected);
    EXPECT_NE(r.out.find("line 3110 3 \"Liquidität;14046.05\"\n"), std::string::npos);

    // leer.fbq is the empty portfolio of the fixture. Here button 36 opens the dialog that menu
    // 312 opened above. The notice takes the place of the chart title, and no data line may
    // follow.
    std::ofstream(dir_.File("script.json"))
        << R"([{"button": 36}, {"dialog": "GRAFIK", "do": [{"show": true}, {"press": 1}]}])";
    const ToolResult empty =
        RunTool(FALBRIX_CLI, dir_, "play leer.fbq script.json --today 16.12.26");
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_NE(empty.out.find("control 3110 visible \"Keine Wertpapiere im Depot!\"\n"),
              std::string::npos)
        << empty.out;
    EXPECT_EQ(empty.out.find("line 3110"), std::string::npos);
}

// Both history windows on the Euro sample, its folder's table in Euro and
// an archive filled for it: WERTENTW shows the figures `falbrix-cli
// performance` computes for the same periods, KURSVERL of Coca-Cola the
// archived prices of `falbrix-cli history` and then today's price, and the
// returns of its WKN since its purchase.
// play --save saves as the program does: the day of a dividend booked in
// the script goes into the archive under the file it was saved as.
TEST_F(PlayTest, ASavedScriptDatesItsIncomeInTheArchive) {
    // Books 80 pieces at 1 each for the first position, so the amount expected in the archive is
    // 80. The booking gets the day given by --today.
    const ToolResult r = PlaySample(R"([
      {"select": 0}, {"menu": 205},
      {"dialog": "FORALL", "do": [{"type": [2301, "80"]}, {"type": [2302, "1"]},
                                  {"type": [2303, "20"]}, {"type": [2311, "0"]}, {"press": 1}]}
    ])");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    std::string error;
    const auto archive = PriceArchive::Open(dir_.File(kArchiveFileName), error);
    ASSERT_TRUE(archive) << error;
    // Bookings are filed under the full, normalised path of the portfolio, so the lookup has to
    // build it in the same way. The name is that of out.fbq, not of the file the script started
    // from.
    const std::vector<ArchivedBooking> bookings = archive->Bookings(
        std::filesystem::absolute(dir_.File("out.fbq")).lexically_normal().string());
    ASSERT_EQ(bookings.size(), 1u);
    EXPECT_EQ(bookings[0].wkn, "515100");
    EXPECT_EQ(bookings[0].day, DayNumber(2026, 12, 16));
    EXPECT_EQ(bookings[0].kind, BookingKind::kIncome);
    EXPECT_NEAR(bookings[0].amount, 80, 1e-9);
}

TEST_F(PlayTest, TheHistoryWindowsOnTheSample) {
    std::ofstream(dir_.File("beispiel.fbq"), std::ios::binary) << Slurp(FALBRIX_EURO_SAMPLE);
    // The table is changed over beforehand, so opening the Euro portfolio raises no question. With
    // the table still in DM, the run would meet a message the script has no step for and stop.
    CurrencyTable table = CurrencyTable::Defaults();
    ASSERT_TRUE(ConvertCurrencyTableToEuro(table, kDm, "DM"));
    ASSERT_TRUE(SaveCurrencyTable(dir_.File("Waehrung.W10"), table));
    // The history comes in as a user brings it: a portal's history of
    // Siemens, a bank's list with dates, and the ECB's history of rates.
    std::ofstream(dir_.File("723610.csv"), std::ios::binary)
        << "Datum;Schluss\n31.03.2026;340,00\n30.06.2026;355,00\n30.09.2026;348,00\n";
    std::ofstream(dir_.File("kurse.csv"), std::ios::binary)
        << "WKN;Datum;Kurs;W\xE4hrung\n"
           "515100;31.03.2026;125,00;EUR\n515100;31.08.2026;120,00;EUR\n"
           "515100;31.10.2026;112,00;EUR\n850663;31.03.2026;42,50;USD\n"
           "850663;30.06.2026;44,00;USD\n850663;30.09.2026;43,20;USD\n"
           "113520;30.06.2026;99,10;%\n113520;30.09.2026;100,40;%\n"
           "113730;30.09.2026;78,90;%\n";
    std::ofstream(dir_.File("eurofxref-hist.csv"))
        << "Date,USD,\n2026-09-30,1.21,\n2026-06-30,1.18,\n2026-01-02,1.20,\n";
    std::ofstream(dir_.File("script.json")) << R"([
      {"menu": 211}, {"file": "723610.csv"}, {"message": "ok"},
      {"menu": 211}, {"file": "kurse.csv"}, {"message": "ok"},
      {"menu": 310}, {"file": "eurofxref-hist.csv"}, {"message": "ok"},
      {"menu": 313},
      {"dialog": "WERTENTW", "do": [{"show": true}, {"press": 3302}, {"show": true}, {"press": 1}]},
      {"select": 1}, {"button": 27},
      {"dialog": "EPANALYSE", "do": [{"press": 1122}, {"press": 1}]},
      {"dialog": "KURSVERL", "do": [{"show": true}, {"press": 1}]}
    ])";
    const ToolResult r =
        RunTool(FALBRIX_CLI, dir_, "play beispiel.fbq script.json --today 16.12.26 --save out.fbq");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    // These two bring the numbers of the JSON output into the form the dialog shows: two decimals,
    // fractions times 100 with a percent sign, and a dash where a return could not be computed and
    // is null.
    const auto cents = [](double x) { return CompactText(x, 10, 2); };
    const auto percent = [&](const nlohmann::json& x) {
        return x.is_null() ? std::string("—") : cents(x.get<double>() * 100) + " %";
    };
    // The two shows of WERTENTW, then the one of KURSVERL.
    std::vector<std::string> shows;
    // Cuts the output into one piece for each "show", relying on control 1 being the first line of
    // each. Every piece runs to the next such line. For the last one the search gives npos, and
    // the huge length that results takes in the rest.
    for (std::size_t at = r.out.find("control 1 visible"); at != std::string::npos;
         at = r.out.find("control 1 visible", at + 1))
        shows.push_back(r.out.substr(at, r.out.find("control 1 visible", at + 1) - at));
    ASSERT_EQ(shows.size(), 3u) << r.out;
    const struct {
        const char* from;
        const std::string& shown;
    } periods[] = {{"12.01.26", shows[0]}, {"17.06.26", shows[1]}};
    for (const auto& period : periods) {
        SCOPED_TRACE(period.from);
        // Works on the saved file in the same folder, so the command sees the same prices, rates
        // and portfolio as the window did. The expected figures are computed here and not written
        // down as constants.
        const ToolResult cli =
            RunTool(FALBRIX_CLI, dir_,
                    std::string("performance out.fbq --today 16.12.26 --from ") + period.from);
        ASSERT_EQ(cli.exitCode, 0) << cli.err;
        const nlohmann::json f = nlohmann::json::parse(cli.out);
        // The order is part of the check: figure i belongs to control 3331 + i, from StartValue in
        // 3331 to MaxDrawdown in 3339. A figure that is added or moved has to match the numbering
        // of the dialog.
        const std::string figures[] = {
            cents(f["StartValue"]) + " EUR", cents(f["EndValue"]) + " EUR",
            cents(f["Inflows"]) + " EUR",    cents(f["Outflows"]) + " EUR",
            cents(f["Gain"]) + " EUR",       percent(f["TTWROR"]),
            percent(f["TTWRORpa"]),          percent(f["IRR"]),
            percent(f["MaxDrawdown"]),
        };
        for (int i = 0; i < 9; ++i)
            EXPECT_NE(period.shown.find("control " + std::to_string(3331 + i) + " visible \"" +
                                        figures[i] + "\"\n"),
                      std::string::npos)
                << figures[i] << "\n"
                << period.shown;
        EXPECT_NE(period.shown.find(std::string("control 3308 visible \"") + period.from + "\""),
                  std::string::npos);
        // The curve starts at the close of the day before the period, so 17.06.26 gives 16.06.26
        // as its first date, and it ends today.
        EXPECT_NE(period.shown.find("line 3311 0 \"Depotwert;" +
                                    DateTextOfDay(*DayOfDateText(period.from) - 1) + ";16.12.26;"),
                  std::string::npos)
            << period.shown;
        EXPECT_NE(period.shown.find(";" + cents(f["EndValue"]) + "\"\nline 3311 1"),
                  std::string::npos);
    }

    // Coca-Cola: its three archived prices in US-Dollar and today's, the
    // newest of the list (43.20); its stop the one that price raised it to
    // by the stop-loss percentage.
    const ToolResult history =
        RunTool(FALBRIX_CLI, dir_, "history out.fbq --wkn 850663 --today 16.12.26");
    ASSERT_EQ(history.exitCode, 0) << history.err;
    EXPECT_EQ(history.out, "31.03.26;42.50\n30.06.26;44.00\n30.09.26;43.20\n");
    EXPECT_NE(shows[2].find("control 3351 visible \"Coca-Cola\"\n"), std::string::npos) << shows[2];
    // The curve has 4 points: the three from the archive and today's. The stop of 38.45 is 43.20
    // less 11 percent (38.448).
    EXPECT_NE(shows[2].find("line 3351 0 \"Kurs;31.03.26;16.12.26;4;42.50;44.00;43.20\"\n"
                            "line 3351 1 \"Kaufkurs;41.25\"\n"
                            "line 3351 2 \"Stop;38.45\"\n"
                            "line 3351 3 \"Kursziel;48.00\"\n"),
              std::string::npos)
        << shows[2];
    const ToolResult returns = RunTool(
        FALBRIX_CLI, dir_, "performance out.fbq --today 16.12.26 --wkn 850663 --from 12.01.26");
    ASSERT_EQ(returns.exitCode, 0) << returns.err;
    const nlohmann::json f = nlohmann::json::parse(returns.out);
    EXPECT_NE(shows[2].find("control 3354 visible \"TTWROR seit 12.01.26\"\n"
                            "control 3355 visible \"" +
                            percent(f["TTWROR"]) + "\"\n"),
              std::string::npos)
        << shows[2];
    EXPECT_NE(shows[2].find("control 3357 visible \"" + percent(f["IRR"]) + "\"\n"),
              std::string::npos)
        << shows[2];
}

// In play the charts are drawn as in the window: a real PNG and SVG file,
// and the printed page carries the picture.
TEST_F(PlayTest, TheChartsAsPicturesAndOnPaper) {
    std::ofstream(dir_.File("beispiel.fbq"), std::ios::binary) << Slurp(FALBRIX_SAMPLE);
    // The two file steps and the print step answer the windows that 3111, 3111 and 3112 open, in
    // that order. The press on 3104 in between changes the chart, so the second picture shows the
    // gains. "struktur" has no extension and becomes a PNG file; the second name asks for SVG by
    // its ending.
    std::ofstream(dir_.File("script.json")) << R"([
      {"menu": 312},
      {"dialog": "GRAFIK", "do": [{"press": 3111}, {"press": 3104}, {"press": 3111},
        {"press": 3112}, {"press": 1}]},
      {"file": "struktur"}, {"file": "gewinne.svg"}, {"print": "all"}
    ])";
    const ToolResult r = RunTool(FALBRIX_CLI, dir_,
                                 "play beispiel.fbq script.json --today 16.12.26 --printer p.pdf");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.out,
              "dialog GRAFIK\n"
              "file Als Bild speichern\n"
              "file Als Bild speichern\n"
              "print 1\n");
    EXPECT_TRUE(Slurp(dir_.File("struktur.png")).starts_with("\x89PNG\r\n"));
    const std::string svg = Slurp(dir_.File("gewinne.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos) << svg.substr(0, 200);
    EXPECT_NE(svg.find("Coca-Cola"), std::string::npos);
    const std::string info = RunTool("pdfinfo", dir_, "p.pdf").out;
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("842 x 595"), std::string::npos) << info;  // landscape A4
    // The page is not blank: rendered in grey, a good part of it is ink.
    ASSERT_EQ(RunTool("pdftoppm", dir_, "-r 20 -gray -singlefile p.pdf seite").exitCode, 0);
    std::istringstream pgm(Slurp(dir_.File("seite.pgm")));
    std::string magic;
    int width = 0, height = 0, most = 0;
    // Reads the text head of the picture: the mark P5, width, height and the highest grey value.
    pgm >> magic >> width >> height >> most;
    // Exactly one blank character separates the head from the pixels. It is taken off by hand and
    // the rest is read unformatted, because >> would also skip pixels whose value happens to be
    // that of a blank.
    pgm.get();
    ASSERT_EQ(magic, "P5");
    std::string pixels(static_cast<std::size_t>(width) * height, '\0');
    pgm.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    // The cast matters where char is signed: a white pixel of 255 would otherwise count as -1,
    // fall below 200 and make an empty page look full of ink.
    const auto ink = std::count_if(pixels.begin(), pixels.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 200; });
    // More than one pixel in fifty has to be dark, which is 2 percent of the page. Multiplying
    // instead of dividing keeps the comparison in whole numbers.
    EXPECT_GT(ink * 50, static_cast<long>(pixels.size())) << ink << " of " << pixels.size();
}

// A sealed portfolio in play: PASSW opens before anything is read and is
// answered like any dialog; --save seals OUT with the code typed there.
TEST_F(PlayTest, ASealedPortfolioAsksItsCodeAndIsSavedSealed) {
    // The program works on the code in cp1252, while the script carries the same text in UTF-8 as
    // "Bär1". The umlaut therefore also tests the conversion between the two.
    const std::string code = "B\xE4r1";  // cp1252, as the field gives it
    PortfolioFileContent content;
    content.portfolio.header.SetLastName("Mustermann");
    content.portfolio.header.SetAccessPrompt(1);
    // The code is used in two places: its transformed bytes go into the header, and the session
    // made from it seals the file. Both have to come from the same code for the file to open as it
    // would in use.
    content.portfolio.header.SetAccessCodeBytes(LegacyTransform(code));
    const SessionKey session = Session(code);
    ASSERT_TRUE(WriteStoredPortfolio(dir_.File("geheim.fbq"), FileVersion{}, content, &session));

    // Plays the sealed file with the given code. "after" holds further steps and has to begin with
    // its own comma, or be empty; "save" may be empty too, and then nothing is written.
    const auto play = [&](const char* typed, const char* after, const char* save) {
        std::ofstream(dir_.File("script.json"))
            << R"([{"dialog": "PASSW", "do": [{"type": [5200, ")" << typed
            << R"("]}, {"press": 1}]})" << after << "]";
        return RunTool(FALBRIX_CLI, dir_,
                       std::string("play geheim.fbq script.json --today 16.12.26 ") + save);
    };
    // The wrong code differs in the last character. The script expects the refusal, so the run
    // ends with exit code 0.
    ToolResult r = play("Bär2",
                        R"(, {"message": "ok", "text": )"
                        R"("Der eingegebene Code war falsch !!! Das Depot wurde nicht geladen."})",
                        "");
    EXPECT_EQ(r.exitCode, 0) << r.err;

    r = play("Bär1", "", "--save out.fbq");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "dialog PASSW\n");
    const std::string saved = Slurp(dir_.File("out.fbq"));
    // Three things are checked on the files left behind: out.fbq has the sealed form, the name
    // cannot be found in it as plain text, and Srctch.dat in the same folder does not show it
    // either.
    EXPECT_TRUE(IsSealedImage(std::vector<std::uint8_t>(saved.begin(), saved.end())));
    EXPECT_EQ(saved.find("Mustermann"), std::string::npos);
    EXPECT_EQ(Slurp(dir_.File("Srctch.dat")).find("Mustermann"), std::string::npos);
    GivenCode given(code);
    PortfolioFileContent opened;
    // Completes the round trip: the code typed into PASSW opens the saved file too, and the
    // content is still there.
    ASSERT_TRUE(OpenPortfolio(dir_.File("out.fbq"), {1, nullptr, &given}, opened).ok());
    EXPECT_EQ(opened.portfolio.header.LastName(), "Mustermann");
}

}  // namespace
}  // namespace falbrix::testing
