/*
 * Drives the main window through loading, saving and replacing a portfolio file, and checks the
 * messages, the displayed name, the list and the modified flag. A test first writes its files into
 * the temporary folder, then queues the steps for the main window and, separately, the answers the
 * host gives to dialogs and messages. Nothing happens until Run, which plays the steps against
 * those answers, so checks inside the script see the window between two steps and checks after Run
 * see the final state. The number of presses and the number of queued answers therefore have to
 * fit together.
 */
#include <filesystem>
#include <fstream>

#include "data/file_io.h"
#include "shell_fixture.h"
#include "support/child_process.h"
#include "support/run_tool.h"

namespace falbrix::testing {
namespace {

namespace id = shell::id;
using platform::Answer;
using platform::Window;

// The message specs are compared with what the window reports, so wording and caption count to the
// letter, down to "Datei-Fehler" here and "Dateifehler" for the incompatible file.
const platform::MessageSpec kNotADepot =
    Stop("Die angegebene Datei ist keine Depot-Datei !!!", "Datei-Fehler");
const platform::MessageSpec kMissing =
    Stop("Die angegebene Datei existiert nicht !!!", "Datei-Fehler");
const platform::MessageSpec kIncompatible =
    Stop("Achtung, die angegebene Datei ist mit der Version 1.0 nicht kompatibel !", "Dateifehler");
const platform::MessageSpec kLoadAnyway =
    Question("Wollen Sie trotzdem eine neue Datei laden?", "Die Daten wurden geändert !!!");

// The name is captured by value because the check runs later, inside Run, when the parameter of
// this function is long gone.
std::function<void(Window&)> ShowsFile(std::string name) {
    return [name](Window& w) { EXPECT_EQ(w.Text(id::kFileName), name); };
}

TEST_F(ShellTest, LoadShowsThePortfolio) {
    const std::string path =
        WriteDepot("Depot.FBQ", ThreeShares());  // case kept, extension in any case
    ExpectMainWindow().Press(22).Check(ShowsFile(path)).Check([](Window& w) {
        ASSERT_EQ(w.Lines(id::kList).size(), 3u);
        EXPECT_EQ(w.Lines(id::kList)[0].substr(0, 4), "BASF");
        // A loaded portfolio starts with its first row selected; an empty list has selection -1,
        // as NewPortfolio checks.
        EXPECT_EQ(w.Selection(id::kList), 0);
    });
    host_.ExpectOpenFile("Datei öffnen", path);
    Run();
    EXPECT_EQ(host_.FileProposals(), std::vector<std::string>{"*.fbq"});
    EXPECT_EQ(window().FileName(), path);
    EXPECT_FALSE(window().Modified());
    EXPECT_EQ(state().data.content.portfolio.positions.Count(), 3);
}

TEST_F(ShellTest, RefusedLoadsKeepThePortfolioAndItsName) {
    const std::string good = WriteDepot("gut.fbq", ThreeShares());
    std::vector<std::uint8_t> image = EncodePortfolioFile(FileVersion{}, PortfolioFileContent{});
    image[2] = 2;  // version 2
    ASSERT_TRUE(WriteFileAtomically(dir_.File("neu.fbq"), image));
    // The version goes back to 1 so that the missing bytes are the only reason left for refusing
    // this second file.
    image[2] = 1;
    image.resize(300);  // cut inside the header
    ASSERT_TRUE(WriteFileAtomically(dir_.File("kaputt.fbq"), image));
    // The stream is a temporary, so it is closed at the end of the statement and the text is on
    // disk before a window opens the file.
    std::ofstream(dir_.File("brief.txt")) << "kein Depot";

    struct Case {
        std::string chosen;
        platform::MessageSpec message;
    };
    // A text file and a folder path, made by the trailing slash, both count as no depot. A cut-off
    // file gets the same message as one of version 2, so that text alone does not tell damage from
    // a newer version.
    const Case cases[] = {
        {dir_.File("brief.txt"), kNotADepot},     {dir_.File("fehlt.fbq"), kMissing},
        {dir_.Path() + "/", kNotADepot},          {dir_.File("neu.fbq"), kIncompatible},
        {dir_.File("kaputt.fbq"), kIncompatible},
    };
    // One run per refused file, each after loading the good one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Each case gets its own host, state and window, so answers left over from one refused
        // file cannot serve the next. The callback turns whatever the host reports into a test
        // failure, under the file name set by the trace.
        platform::ScriptedHost host([](const std::string& f) { ADD_FAILURE() << f; });
        host.ExpectDialog("DISPLAYK")
            .Press(22)
            .Press(22)
            .Check(ShowsFile(good))
            .Check([&](Window& w) {
                EXPECT_EQ(w.Lines(id::kList).size(), 3u);
                // The cast is unchecked; it holds because this script runs on the MainWindow
                // passed to RunMainWindow below.
                EXPECT_EQ(static_cast<shell::MainWindow&>(w).FileName(), good);
            });
        host.ExpectOpenFile("Datei öffnen", good);
        host.ExpectOpenFile("Datei öffnen", c.chosen);
        host.ExpectMessage(c.message);
        // Host and state are declared before the window that is built on them, so they are
        // destroyed after it.
        shell::ProgramState state{StartupData(dir_.Path()), 0, {}, {}};
        shell::MainWindow main(host, state);
        host.RunMainWindow(main);
        host.Verify();
        EXPECT_EQ(state.data.content.portfolio.positions.Count(), 3);
    }
}

TEST_F(ShellTest, CancelledOpenLeavesEverythingButTheName) {
    const std::string good = WriteDepot("gut.fbq", ThreeShares());
    ExpectMainWindow().Press(22).Press(22).Check(ShowsFile(good)).Check([](Window& w) {
        // After a cancelled open the window's own name is back to the pattern, while the label
        // still shows the loaded file. Label and FileName are thus separate values and are checked
        // separately.
        EXPECT_EQ(static_cast<shell::MainWindow&>(w).FileName(), "*.fbq");
        EXPECT_EQ(w.Lines(id::kList).size(), 3u);
    });
    host_.ExpectOpenFile("Datei öffnen", good);
    host_.ExpectOpenFile("Datei öffnen", std::nullopt);
    Run();
    // The second open proposes the pattern again, although a file was loaded by then; a save
    // proposes the current file name instead.
    EXPECT_EQ(host_.FileProposals(), (std::vector<std::string>{"*.fbq", "*.fbq"}));
}

TEST_F(ShellTest, LoadingOverChangesAsksFirst) {
    const std::string path = WriteDepot("depot.fbq", ThreeShares());
    // The year-end command 308 marks the portfolio as modified, which is what makes the two later
    // loads ask. Without it no question would come and both queued answers would be left over.
    ExpectMainWindow()
        .Menu(308)
        .Press(22)
        .Check([](Window& w) { EXPECT_TRUE(static_cast<shell::MainWindow&>(w).Modified()); })
        .Press(22)
        .Check([](Window& w) { EXPECT_FALSE(static_cast<shell::MainWindow&>(w).Modified()); });
    ExpectYearEnd(" 192075.00");  // 3 x 100 x 650 net of 1.5 % fees, right-aligned in ten
    host_.ExpectMessage(kLoadAnyway, Answer::No);
    host_.ExpectMessage(kLoadAnyway, Answer::Yes);
    // One file dialog is enough for two presses: the question comes before the dialog, and No ends
    // the command there. The first file came in through Run.
    host_.ExpectOpenFile("Datei öffnen", path);
    Run({path});
}

TEST_F(ShellTest, SaveForcesTheExtensionAndClearsModified) {
    const std::string loaded = WriteDepot("depot.fbq", ThreeShares());
    const std::string asked = dir_.File("test.txt");
    const std::string written = dir_.File("test.fbq");
    ExpectMainWindow().Press(21).Check(ShowsFile(written)).Press(21);
    host_.ExpectSaveFile("Datei speichern als...", asked);
    // The second save is cancelled. It is there to record its proposal, and unlike a cancelled
    // open it leaves the file name as it was.
    host_.ExpectSaveFile("Datei speichern als...", std::nullopt);
    Run({loaded});
    // The second proposal is the name with the forced extension, not the "test.txt" that was
    // typed, so the first save took over the corrected name.
    EXPECT_EQ(host_.FileProposals(), (std::vector<std::string>{loaded, written}));
    EXPECT_FALSE(std::filesystem::exists(asked));
    PortfolioFileContent read;
    ASSERT_TRUE(ReadPortfolioFile(written, 1, read).ok());
    EXPECT_EQ(read.portfolio.positions.Count(), 3);
    EXPECT_EQ(read.portfolio.header.RefDateText(),
              "16.12.26");  // the saved file carries today's reference
    EXPECT_TRUE(std::filesystem::exists(dir_.File("Srctch.dat")));
    EXPECT_EQ(window().FileName(), written);
    EXPECT_FALSE(window().Modified());
    // The running program keeps the reference it loaded.
    EXPECT_EQ(state().data.content.portfolio.header.RefDateText(), "01.01.93");
}

TEST_F(ShellTest, AFailedSaveSaysSoAndKeepsNameAndFlag) {
    const std::string loaded = WriteDepot("depot.fbq", ThreeShares());
    // The test creates no subfolder "fehlt", so the write has no place to go.
    const std::string target = dir_.File("fehlt/neu.fbq");
    // The flag has to be set before the save, otherwise a flag wrongly cleared by the failed save
    // could not be told from one that was never set.
    ExpectMainWindow().Menu(308).Press(21).Check([&](Window& w) {
        auto& main = static_cast<shell::MainWindow&>(w);
        EXPECT_TRUE(main.Modified());
        EXPECT_EQ(main.FileName(), loaded);
        EXPECT_EQ(w.Text(id::kFileName), loaded);
    });
    ExpectYearEnd(" 192075.00");  // 3 x 100 x 650 net of 1.5 % fees, right-aligned in ten
    host_.ExpectSaveFile("Datei speichern als...", target);
    host_.ExpectMessage(
        Stop("Achtung, die Datei " + target +
                 " konnte nicht geschrieben werden !!! Die Daten wurden nicht gespeichert.",
             "Datei-Fehler"));
    Run({loaded});
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ShellTest, AFileOpenInAnotherFalbrixAsksBeforeLoading) {
    const std::string path = WriteDepot("depot.fbq", ThreeShares());
    const platform::MessageSpec openAnyway =
        Question("Die Datei " + path +
                     " ist bereits in einem anderen Falbrix-Fenster geöffnet. Trotzdem öffnen?",
                 "Datei bereits geöffnet");
    LockHolder other(path);
    // Without the lock in place the questions below would not come, so the test stops here rather
    // than fail later in a confusing way.
    ASSERT_TRUE(other.Locked());
    const auto lines = [](std::size_t n) {
        return [n](Window& w) { EXPECT_EQ(w.Lines(id::kList).size(), n); };
    };
    // Whether a third process could take the file for writing now.
    const auto heldByAWindow = [&path](bool held) {
        // The path is held by reference and must outlive Run; the expected value is copied since
        // it is a parameter. The probe is local to the check and gone before the next step. It
        // runs in the same process as the window, so the lock has to conflict between two FileLock
        // objects, not just between two processes.
        return [&path, held](Window&) {
            FileLock probe;
            EXPECT_EQ(probe.Acquire(path) == FileLock::Result::kHeldElsewhere, held);
        };
    };
    // Four opens and one save meet two questions, both while the other holder lives. After the
    // kill the file is free although the window shows it, which proves that opening with Ja took
    // no lock; only the next load takes one.
    ExpectMainWindow()
        .Press(22)  // No: the empty portfolio stays
        .Check(lines(0))
        .Check(ShowsFile("*.fbq"))
        .Press(22)  // Yes: opened without the lock, which the other one keeps
        .Check(lines(3))
        .Check([&](Window&) { other.Kill(); })  // the other Falbrix crashes
        .Check(heldByAWindow(false))
        .Press(22)  // nothing asked: the crash left no lock behind
        .Check(heldByAWindow(true))
        .Press(21)  // the save replaces the file; the lock goes with it
        .Check(heldByAWindow(true))
        .Press(22)  // its own file again: nothing asked
        .Check(ShowsFile(path));
    host_.ExpectOpenFile("Datei öffnen", path);
    host_.ExpectMessage(openAnyway, Answer::No);
    host_.ExpectOpenFile("Datei öffnen", path);
    host_.ExpectMessage(openAnyway, Answer::Yes);
    host_.ExpectOpenFile("Datei öffnen", path);
    host_.ExpectSaveFile("Datei speichern als...", path);
    host_.ExpectOpenFile("Datei öffnen", path);
    Run();
}

// Save-as onto a file another Falbrix holds asks as loading it does; Nein
// writes nothing and the window keeps its own file.
TEST_F(ShellTest, SaveAsOntoAFileOpenInAnotherFalbrixAsks) {
    const std::string mine = WriteDepot("depot.fbq", ThreeShares());
    // The other file starts out empty, so three positions read back at the end can only come from
    // the save confirmed with Ja.
    const std::string theirs = WriteDepot("anderes.fbq", PortfolioFileContent{});
    const std::string before = Slurp(theirs);
    const platform::MessageSpec saveAnyway =
        Question("Die Datei " + theirs +
                     " ist bereits in einem anderen Falbrix-Fenster geöffnet. Trotzdem speichern?",
                 "Datei bereits geöffnet");
    LockHolder other(theirs);
    ASSERT_TRUE(other.Locked());
    ExpectMainWindow()
        .Press(21)  // the file this window holds: nothing asked
        .Press(21)  // Nein, the name given with another extension
        .Check(ShowsFile(mine))
        .Check([&](Window&) { EXPECT_EQ(Slurp(theirs), before); })
        .Press(21)  // Ja
        .Check(ShowsFile(theirs));
    host_.ExpectSaveFile("Datei speichern als...", mine);
    // The extension is forced before the lock is looked at: "anderes.txt" becomes "anderes.fbq",
    // the held file, and the question names that one.
    host_.ExpectSaveFile("Datei speichern als...", dir_.File("anderes.txt"));
    host_.ExpectMessage(saveAnyway, Answer::No);
    host_.ExpectSaveFile("Datei speichern als...", theirs);
    host_.ExpectMessage(saveAnyway, Answer::Yes);
    Run({mine});
    PortfolioFileContent saved;
    ASSERT_TRUE(ReadPortfolioFile(theirs, 1, saved).ok());
    EXPECT_EQ(saved.portfolio.positions.Count(), 3);
}

TEST_F(ShellTest, NewPortfolio) {
    const std::string loaded = WriteDepot("depot.fbq", ThreeShares());
    ExpectMainWindow().Menu(104).Check(ShowsFile(loaded)).Check([](Window& w) {
        EXPECT_TRUE(w.Lines(id::kList).empty());
        EXPECT_EQ(w.Selection(id::kList), -1);
    });
    // The folder's table is the built-in one in DM: the Euro is offered first.
    host_.ExpectMessage(EuroTableOffer("1,95583 DM"), Answer::No);
    host_.ExpectMessage(
        Information("Es wurde soeben ein neues Depot angelegt.", "Depot neu anlegen"));
    Run({loaded});
    // No to the Euro offer leaves a content equal to a default one; the file name, however, stays
    // that of the old portfolio.
    EXPECT_EQ(state().data.content, PortfolioFileContent{});
    EXPECT_EQ(window().FileName(), loaded);
}

TEST_F(ShellTest, EveryCommandChecksWhatItNeedsOnAnEmptyPortfolio) {
    struct Case {
        int id;
        const char* caption;
        const char* text;
    };
    const char* none = "Keine Wertpapiere im Depot!";
    const char* noSales = "Keine Transaktionen im Depot!";
    // Pairs such as 202 and 24 reach the same command by two ids and must give the same message.
    // The last two rows need transactions rather than positions, hence their other text.
    const Case cases[] = {
        {202, "Wertpapiere verkaufen", none},        {24, "Wertpapiere verkaufen", none},
        {203, "Kurse aktualisieren", none},          {28, "Kurse aktualisieren", none},
        {204, "Wertpapiere Einzelauswertung", none}, {27, "Wertpapiere Einzelauswertung", none},
        {205, "Einnahmen und Ausgaben", none},       {208, "Kursziel ändern", none},
        {209, "Wertpapiere editieren", none},        {26, "Wertpapiere editieren", none},
        {302, "Wertpapierposten löschen", none},     {30, "Wertpapierposten löschen", none},
        {210, "Wertpapiere Zusammenfassen", none},   {304, "Gewinn-/Verlustbilanz drucken", none},
        {34, "Gewinn-/Verlustbilanz drucken", none}, {308, "Jahresendauswertung", none},
        {402, "Transaktionen löschen", noSales},     {403, "Transaktionen drucken", noSales},
    };
    // The reference matters: the loop keeps adding steps to the script the host will play, and the
    // single Run afterwards goes through them all.
    auto& script = ExpectMainWindow();
    for (const Case& c : cases) {
        script.Menu(c.id);
        host_.ExpectMessage(Exclamation(c.text, c.caption));
    }
    // A refused command must not mark the portfolio as modified.
    script.Check([](Window& w) { EXPECT_FALSE(static_cast<shell::MainWindow&>(w).Modified()); });
    Run();
}

TEST_F(ShellTest, InfoHelpAndPrinter) {
    // The expectations below stand in the order of these five commands; 601 and 35 both open the
    // program's own help.
    ExpectMainWindow().Menu(106).Menu(601).Press(35).Menu(602).Menu(501);
    host_.ExpectDialog("ABOUT")
        .Check([](Window& w) {
            EXPECT_EQ(w.Caption(), "Info");
            // Here 105 and 106 are fields of the dialog, unrelated to the menu command 106 above.
            EXPECT_EQ(w.Text(105), "Falbrix");
            EXPECT_EQ(w.Text(106), "Version 1.0");
        })
        .Press(1);
    host_.ExpectHelp("Falbrix.hlp");
    host_.ExpectHelp("Falbrix.hlp");
    host_.ExpectHelp("WINHELP.HLP");
    host_.ExpectPrinterSetup();
    Run();
}

TEST_F(ShellTest, ExitWithoutChangesClosesAtOnce) {
    // No message is queued, so a question on closing would have no answer waiting.
    ExpectMainWindow().Menu(24340);
    Run();
    EXPECT_TRUE(window().Ended());
}

}  // namespace
}  // namespace falbrix::testing
