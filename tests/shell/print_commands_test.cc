// The print commands on the scripted host: the print dialog, the pages each
// document got, PDF files, cancelling and failures.
#include <filesystem>
#include <fstream>

#include "platform/printing.h"
#include "shell_fixture.h"

namespace falbrix::testing {
namespace {

using platform::PrintChoice;
using platform::RecordedDocument;
using platform::Window;

// 20 shares: 3 x 20 + 11 body lines, two pages of 54 on the scripted printer.
PortfolioFileContent TwentyShares() {
    PortfolioFileContent c;
    for (int i = 0; i < 20; ++i) {
        c.portfolio.positions.SetAddMode();
        // Starting at 10 gives each name two digits, "Aktie 10" to "Aktie 29". The value matters
        // too: 20 x 100 x 650 is 1,300,000, less 1.5 % (19,500) leaves the 1,280,500 that the
        // first test expects in the header. A change of count or price here moves that figure, and
        // a change of the loop's bound can move the page counts too.
        c.portfolio.positions.Put(Share(("Aktie " + std::to_string(10 + i)).c_str(), 100, 650),
                                  true);
    }
    // This one sale is what the transaction report has to print. The tests expect that report to
    // fill a single page, so adding sales here can break their page counts.
    Position sold = Share("BASF", 40, 100);
    sold.SetCurrentPrice(120);
    sold.SetCurrentDate("01.12.26");
    c.transactions.SetAddMode();
    c.transactions.Put(sold, true);
    return c;
}

// The page numbers of a document, as its header line 0 ends.
std::vector<std::string> PageNumbers(const RecordedDocument& d) {
    std::vector<std::string> numbers;
    for (const auto& page : d.pages) {
        const std::string& line0 = page.texts.at(0).text;
        // The number is right-aligned in three places, so "Seite:  1" yields "  1" and the blanks
        // belong to the expected values. A line shorter than three characters makes substr throw,
        // which fails the test rather than returning a wrong number.
        numbers.push_back(line0.substr(line0.size() - 3));
    }
    return numbers;
}

// Works on documents with at least one page that has text; at() throws for a document that was
// opened but got no pages.
std::string Line0(const RecordedDocument& d) {
    return d.pages.at(0).texts.at(0).text;
}

TEST_F(ShellTest, PrintsBothReportsThroughThePrintDialog) {
    const std::string path = WriteDepot("depot.fbq", TwentyShares());
    // Menu 304 and button 34 both print the portfolio report, menu 403 the transactions, which
    // gives the three documents below in that order. The check runs after the prints: the report
    // stores new totals in the header, yet the portfolio must not count as modified.
    ExpectMainWindow().Menu(304).Press(34).Menu(403).Check(
        [](Window& w) { EXPECT_FALSE(static_cast<shell::MainWindow&>(w).Modified()); });
    // The first argument is the page count the dialog must be offered: 2 for the portfolio report,
    // 1 for the transactions. The dialogs are answered in the order they are queued, so the whole
    // script has to stand before Run.
    host_.ExpectPrintDialog(2, PrintChoice{});
    // Page 2 alone, twice. The copies arrive as repeated pages of one document, so the expected
    // page numbers are "  2", "  2" and the document count stays at three.
    host_.ExpectPrintDialog(
        2, PrintChoice{.allPages = false, .fromPage = 2, .toPage = 2, .copies = 2});
    host_.ExpectPrintDialog(1, PrintChoice{});
    Run({path});

    const auto& docs = host_.Documents();
    // An ASSERT, because the loop below indexes titles by document: a fourth document would read
    // past the array's three entries.
    ASSERT_EQ(docs.size(), 3u);
    // The job is named as the heading reads, not after the portfolio's path.
    const char* titles[] = {"Depotausdruck vom 16.12.26", "Depotausdruck vom 16.12.26",
                            "Transaktionsausdruck vom 16.12.26"};
    for (std::size_t i = 0; i < docs.size(); ++i) {
        EXPECT_EQ(docs[i].target, "printer");
        EXPECT_EQ(docs[i].document->title, titles[i]);
        EXPECT_TRUE(docs[i].document->ended);
    }
    EXPECT_EQ(PageNumbers(*docs[0].document), (std::vector<std::string>{"  1", "  2"}));
    EXPECT_EQ(Line0(*docs[0].document),
              std::string(62, ' ') + "Depotausdruck vom 16.12.26     Seite:  1");
    EXPECT_EQ(PageNumbers(*docs[1].document), (std::vector<std::string>{"  2", "  2"}));
    EXPECT_EQ(Line0(*docs[2].document),
              std::string(57, ' ') + "Transaktionsausdruck vom 16.12.26     Seite:  1");
    // The report stored today's totals: 20 x 100 x 650 net of 1.5 % fees.
    EXPECT_EQ(state().data.content.portfolio.header.MarketValue(), 1280500.0);
    const auto& log = host_.Log();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "abort dialog: \"Depotausdruck vom 16.12.26\" auf dem Skript-Drucker "
                        "Drucker, verbunden mit LPT1:"),
              log.end());
}

// The names in a directory that start with a dot: what a PDF save left behind.
std::vector<std::string> HiddenFiles(const std::string& dir) {
    std::vector<std::string> hidden;
    // The iterator leaves out "." and "..", so an empty result really means that no hidden file is
    // there.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path());
    return hidden;
}

std::string Contents(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
    // string, so a missing file fails both the comparison with "alt" and the searches for a title.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(ShellTest, SavesReportsAsPdf) {
    const std::string path = WriteDepot("depot.fbq", TwentyShares());
    // Menu 305 saves the portfolio report, 404 the transactions, and 403 reaches the same file
    // dialog through the PDF choice of the print dialog. The second save is cancelled and leaves
    // no document, so three commands still make three documents: one PDF, the unused printer, one
    // PDF.
    ExpectMainWindow().Menu(305).Menu(404).Menu(403);
    // Typed without an extension, the name becomes "bilanz.pdf"; "verkauf.PDF" further down
    // already has one in capitals and is kept as typed.
    host_.ExpectSaveFile("Als PDF speichern", dir_.File("bilanz"));
    host_.ExpectSaveFile("Als PDF speichern", std::nullopt);
    host_.ExpectPrintDialog(1, PrintChoice{.toPdf = true});
    host_.ExpectSaveFile("Als PDF speichern", dir_.File("verkauf.PDF"));
    Run({path});

    // One proposal for each time the file dialog opened, the cancelled one included. It joins the
    // portfolio's file name without its extension to the report's name: "depot.fbq" gives
    // "depot_Depotausdruck.pdf" in the same folder.
    EXPECT_EQ(host_.FileProposals(),
              (std::vector<std::string>{dir_.File("depot_Depotausdruck.pdf"),
                                        dir_.File("depot_Transaktionsausdruck.pdf"),
                                        dir_.File("depot_Transaktionsausdruck.pdf")}));
    // The printer device of the print dialog, unused, and the two PDF files,
    // each written beside its name first.
    const auto& docs = host_.Documents();
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(std::filesystem::path(docs[0].target).parent_path(), dir_.Path());
    // The device was opened under another name in the target's folder. The check for hidden files
    // at the end shows that this name is gone once the save is over.
    EXPECT_NE(docs[0].target, dir_.File("bilanz.pdf"));
    EXPECT_EQ(PageNumbers(*docs[0].document), (std::vector<std::string>{"  1", "  2"}));
    EXPECT_EQ(docs[0].document->title, "Depotausdruck vom 16.12.26");
    EXPECT_FALSE(docs[1].document->begun);
    EXPECT_EQ(Line0(*docs[2].document),
              std::string(57, ' ') + "Transaktionsausdruck vom 16.12.26     Seite:  1");
    // This search relies on the title standing in the PDF as plain text; compressing or
    // re-encoding that part of the file would break it.
    EXPECT_NE(Contents(dir_.File("bilanz.pdf")).find("Depotausdruck vom 16.12.26"),
              std::string::npos);
    EXPECT_NE(Contents(dir_.File("verkauf.PDF")).find("Transaktionsausdruck vom 16.12.26"),
              std::string::npos);
    EXPECT_TRUE(HiddenFiles(dir_.Path()).empty());
}

// "Als PDF speichern" onto a file that exists: the question names the file
// really written, "Nein" goes back to the file dialog, and a file that was
// there stays as it was unless a document replaced it completely.
TEST_F(ShellTest, APdfReplacesAFileOnlyAfterTheQuestion) {
    const std::string path = WriteDepot("depot.fbq", TwentyShares());
    const std::string bericht = dir_.File("Bericht.pdf");
    // The question must quote the full path with its extension, so a case passes the name that
    // will be written, not the one that was typed.
    const auto replace = [](const std::string& file) {
        return Question("Die Datei " + file + " existiert bereits. Soll sie ersetzt werden?",
                        "Als PDF speichern");
    };
    const std::string written = "Depotausdruck vom 16.12.26";
    struct Case {
        const char* what;
        std::function<void(platform::ScriptedHost&)> arrange;
        // One entry for each opening of the file dialog. After "Nein" it opens again with the
        // refused name, extension included, hence a second entry in those cases.
        std::vector<std::string> proposals;
        std::string berichtAfter;  // "alt": unchanged; else a text the new file holds
        std::string otherFile;     // a file the save wrote instead, or empty
    };
    const std::string proposal = dir_.File("depot_Depotausdruck.pdf");
    const Case cases[] = {
        {"Ja replaces it",
         [&](platform::ScriptedHost& h) {
             h.ExpectSaveFile("Als PDF speichern", bericht);
             h.ExpectMessage(replace(bericht), platform::Answer::Yes);
         },
         {proposal},
         written,
         ""},
        {"the extension is added before the question; Nein goes back to the dialog",
         [&](platform::ScriptedHost& h) {
             // "Bericht" turns into the existing "Bericht.pdf", so the question comes although the
             // typed name matches no file. "Neu" leads to "Neu.pdf", which doesn't exist, so no
             // second question is queued.
             h.ExpectSaveFile("Als PDF speichern", dir_.File("Bericht"));
             h.ExpectMessage(replace(bericht), platform::Answer::No);
             h.ExpectSaveFile("Als PDF speichern", dir_.File("Neu"));
         },
         {proposal, bericht},
         "alt",
         dir_.File("Neu.pdf")},
        {"another extension is kept and .pdf added: no other file is hit",
         [&](platform::ScriptedHost& h) {
             // No question is queued, since "Bericht.v2.pdf" is a new file. Were ".v2" replaced
             // instead of kept, the save would hit "Bericht.pdf".
             h.ExpectSaveFile("Als PDF speichern", dir_.File("Bericht.v2"));
         },
         {proposal},
         "alt",
         dir_.File("Bericht.v2.pdf")},
        {"Nein, then Cancel",
         [&](platform::ScriptedHost& h) {
             h.ExpectSaveFile("Als PDF speichern", bericht);
             h.ExpectMessage(replace(bericht), platform::Answer::No);
             h.ExpectSaveFile("Als PDF speichern", std::nullopt);
         },
         {proposal, bericht},
         "alt",
         ""},
        {"Ja, then cancelled in the abort dialog",
         [&](platform::ScriptedHost& h) {
             // The stop comes after "Ja" was given, so consent alone must not touch the old file:
             // it still has to read "alt" afterwards.
             h.CancelPrintingAfter(1);
             h.ExpectSaveFile("Als PDF speichern", bericht);
             h.ExpectMessage(replace(bericht), platform::Answer::Yes);
             // The two dots are expected: the reason ends in a dot of its own and the message adds
             // another.
             h.ExpectMessage(Stop("'Depotausdruck vom 16.12.26' not printed. Printing canceled..",
                                  "Print Error"));
         },
         {proposal},
         "alt",
         ""},
        {"Ja, then the device fails",
         [&](platform::ScriptedHost& h) {
             h.FailPrintDevices();
             h.ExpectSaveFile("Als PDF speichern", bericht);
             h.ExpectMessage(replace(bericht), platform::Answer::Yes);
             h.ExpectMessage(
                 Stop("'Depotausdruck vom 16.12.26' not printed. Error encountered during print..",
                      "Print Error"));
         },
         {proposal},
         "alt",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the old content for each case, since the first one replaces it. The temporary
        // stream closes at the end of this statement, so the bytes are written before the program
        // runs.
        std::ofstream(bericht, std::ios::binary | std::ios::trunc) << "alt";
        // A host of its own for each case keeps queued answers, recorded documents and an arranged
        // cancel or device failure from reaching the next case.
        platform::ScriptedHost host([](const std::string& f) { ADD_FAILURE() << f; });
        host.ExpectDialog("DISPLAYK").Menu(305);
        c.arrange(host);
        shell::ProgramState state{StartupData(dir_.Path()), 0, {}, {}};
        shell::MainWindow main(host, state);
        main.SetStartFile(path);
        host.RunMainWindow(main);
        host.Verify();
        EXPECT_EQ(host.FileProposals(), c.proposals);
        if (c.berichtAfter == "alt")
            EXPECT_EQ(Contents(bericht), "alt");
        else
            EXPECT_NE(Contents(bericht).find(c.berichtAfter), std::string::npos);
        if (!c.otherFile.empty()) {
            EXPECT_NE(Contents(c.otherFile).find(written), std::string::npos);
            // Removed so that the next case starts without it; a leftover file could bring up a
            // replace question that no case expects.
            std::filesystem::remove(c.otherFile);
        }
        EXPECT_TRUE(HiddenFiles(dir_.Path()).empty());
    }
}

TEST_F(ShellTest, CancelledAndFailedPrints) {
    const std::string path = WriteDepot("depot.fbq", TwentyShares());
    const std::string title = "Depotausdruck vom 16.12.26";
    struct Case {
        const char* what;
        std::function<void(platform::ScriptedHost&)> arrange;
        const char* failure;  // nullptr: no message
        // Compared with each document the host recorded. A case that opens no document passes that
        // loop without a comparison, and its message, if it has one, carries the test.
        bool ended;
    };
    const Case cases[] = {
        {"print dialog cancelled",
         [](platform::ScriptedHost& h) { h.ExpectPrintDialog(2, std::nullopt); }, nullptr, false},
        {"cancelled in the abort dialog",
         [](platform::ScriptedHost& h) {
             h.CancelPrintingAfter(1);
             h.ExpectPrintDialog(2, PrintChoice{});
         },
         "Printing canceled.", false},
        {"the printer fails",
         [](platform::ScriptedHost& h) {
             h.FailPrintDevices();
             h.ExpectPrintDialog(2, PrintChoice{});
         },
         "Error encountered during print.", false},
        {"no printer at all", [](platform::ScriptedHost& h) { h.RemovePrinter(); },
         "Error encountered during print.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScriptedHost host([](const std::string& f) { ADD_FAILURE() << f; });
        host.ExpectDialog("DISPLAYK").Menu(304);
        c.arrange(host);
        if (c.failure)
            host.ExpectMessage(
                Stop("'" + title + "' not printed. " + c.failure + ".", "Print Error"));
        shell::ProgramState state{StartupData(dir_.Path()), 0, {}, {}};
        shell::MainWindow main(host, state);
        main.SetStartFile(path);
        host.RunMainWindow(main);
        host.Verify();
        for (const auto& d : host.Documents()) EXPECT_EQ(d.document->ended, c.ended);
        // A print that was cancelled or failed must not mark the portfolio as changed either.
        EXPECT_FALSE(main.Modified());
    }
}

}  // namespace
}  // namespace falbrix::testing
