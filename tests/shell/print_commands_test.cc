// The print commands on the scripted host: the print dialog, the pages each
// document got, PDF files, cancelling and failures.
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
        c.portfolio.positions.Put(Share(("Aktie " + std::to_string(10 + i)).c_str(), 100, 650),
                                  true);
    }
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
        numbers.push_back(line0.substr(line0.size() - 3));
    }
    return numbers;
}

std::string Line0(const RecordedDocument& d) {
    return d.pages.at(0).texts.at(0).text;
}

TEST_F(ShellTest, PrintsBothReportsThroughThePrintDialog) {
    const std::string path = WriteDepot("depot.fbq", TwentyShares());
    ExpectMainWindow().Menu(304).Press(34).Menu(403).Check(
        [](Window& w) { EXPECT_FALSE(static_cast<shell::MainWindow&>(w).Modified()); });
    host_.ExpectPrintDialog(2, PrintChoice{});
    host_.ExpectPrintDialog(
        2, PrintChoice{.allPages = false, .fromPage = 2, .toPage = 2, .copies = 2});
    host_.ExpectPrintDialog(1, PrintChoice{});
    Run({path});

    const auto& docs = host_.Documents();
    ASSERT_EQ(docs.size(), 3u);
    for (const auto& d : docs) {
        EXPECT_EQ(d.target, "printer");
        EXPECT_EQ(d.document->title, path.substr(0, 32));
        EXPECT_TRUE(d.document->ended);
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
                        "abort dialog: \"" + path.substr(0, 32) +
                            "\" auf dem Skript-Drucker Drucker, verbunden mit LPT1:"),
              log.end());
}

TEST_F(ShellTest, SavesReportsAsPdf) {
    const std::string path = WriteDepot("depot.fbq", TwentyShares());
    ExpectMainWindow().Menu(305).Menu(404).Menu(403);
    host_.ExpectSaveFile("Als PDF speichern", dir_.File("bilanz"));
    host_.ExpectSaveFile("Als PDF speichern", std::nullopt);
    host_.ExpectPrintDialog(1, PrintChoice{.toPdf = true});
    host_.ExpectSaveFile("Als PDF speichern", dir_.File("verkauf.PDF"));
    Run({path});

    EXPECT_EQ(host_.FileProposals(),
              (std::vector<std::string>{dir_.File("depot_Depotausdruck.pdf"),
                                        dir_.File("depot_Transaktionsausdruck.pdf"),
                                        dir_.File("depot_Transaktionsausdruck.pdf")}));
    // The printer device of the print dialog, unused, and the two PDF files.
    const auto& docs = host_.Documents();
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].target, dir_.File("bilanz.pdf"));
    EXPECT_EQ(PageNumbers(*docs[0].document), (std::vector<std::string>{"  1", "  2"}));
    EXPECT_FALSE(docs[1].document->begun);
    EXPECT_EQ(docs[2].target, dir_.File("verkauf.PDF"));
    EXPECT_EQ(Line0(*docs[2].document),
              std::string(57, ' ') + "Transaktionsausdruck vom 16.12.26     Seite:  1");
}

TEST_F(ShellTest, CancelledAndFailedPrints) {
    const std::string path = WriteDepot("depot.fbq", TwentyShares());
    const std::string title = path.substr(0, 32);
    struct Case {
        const char* what;
        std::function<void(platform::ScriptedHost&)> arrange;
        const char* failure;  // nullptr: no message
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
        shell::ProgramState state{StartupData(dir_.Path()), 0};
        shell::MainWindow main(host, state);
        main.SetStartFile(path);
        host.RunMainWindow(main);
        host.Verify();
        for (const auto& d : host.Documents()) EXPECT_EQ(d.document->ended, c.ended);
        EXPECT_FALSE(main.Modified());
    }
}

}  // namespace
}  // namespace falbrix::testing
