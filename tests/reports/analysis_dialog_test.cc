// EPANALYSE: the single-position analysis of command 204, its two pages and
// the stepping through the list.
#include "dialogs/dialog_fixture.h"
#include "reports/position_analysis_dialog.h"

namespace falbrix::testing {
namespace {

using Analysis = reports::PositionAnalysisDialog;
using platform::Window;

// Five shares, one piece each, the title telling the line: "Aktie 0" .. "Aktie 4".
PortfolioFileContent FiveShares() {
    PortfolioFileContent c;
    for (int i = 0; i < 5; ++i) {
        c.portfolio.positions.SetAddMode();
        c.portfolio.positions.Put(Share(("Aktie " + std::to_string(i)).c_str(), 1, 10), true);
    }
    return c;
}

std::function<void(Window&)> ShowsLine(int line) {
    return Shows(Analysis::kIdentity, "       1 Stk Aktie " + std::to_string(line) +
                                          " gekauft am 05.03.93 / Währung: Deutsche Mark");
}

// The arrows stop at both ends of the list; the main list then selects the
// position shown last.
TEST_F(DialogTest, SteppingThroughTheListAndBack) {
    struct Case {
        const char* what;
        int selected;  // in the main list, -1 for none
        std::vector<int> presses;
        int shown;
    };
    const Case cases[] = {
        {"no selection starts on the first", -1, {}, 0},
        {"three steps on", 1, {Analysis::kNext, Analysis::kNext, Analysis::kNext}, 4},
        {"back at the first", 0, {Analysis::kPrevious}, 0},
        {"on at the last", 4, {Analysis::kNext}, 4},
        {"back and on", 3, {Analysis::kPrevious, Analysis::kPrevious, Analysis::kNext}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith(FiveShares())
            .Select(shell::id::kList, c.selected)
            .Menu(204)
            .Check([&](Window& w) { EXPECT_EQ(w.Selection(shell::id::kList), c.shown); });
        platform::DialogScript& d =
            host_.ExpectDialog("EPANALYSE")
                .Check(ShowsLine(c.selected < 0 ? 0 : c.selected))
                .Check([](Window& w) { EXPECT_TRUE(w.Checked(Analysis::kPurchasePage)); });
        for (int id : c.presses) d.Press(id);
        d.Check(ShowsLine(c.shown)).Press(1);
        RunIt();
        EXPECT_EQ(positions().Current(), c.shown);
        EXPECT_FALSE(window().Modified());
    }
}

// Each radio button rebuilds its page for the position shown; the arrows
// keep the page.
TEST_F(DialogTest, TheTwoPagesOfTheAnalysis) {
    const std::string highs = std::string(36, ' ') + "Akt. Kurs am 16.12.26  =      10.00 DM";
    StartWith(FiveShares()).Select(shell::id::kList, 2).Press(27);
    host_.ExpectDialog("EPANALYSE")
        .Check(Shows(Analysis::kFirstLine + 3, "Am 16.12.26"))
        .Press(Analysis::kHighsPage)
        .Check(Shows(Analysis::kFirstLine, highs))
        .Check(Shows(Analysis::kFirstLine + 3, ""))
        .Check([](Window& w) { EXPECT_FALSE(w.Checked(Analysis::kPurchasePage)); })
        .Press(Analysis::kNext)
        .Check(ShowsLine(3))
        .Check(Shows(Analysis::kFirstLine, highs))
        .Press(Analysis::kPurchasePage)
        .Check(Shows(Analysis::kFirstLine,
                     "       1 *      10.00 *  1.0000000 =      10.00 DM     Einkaufswert "))
        .Press(1);
    RunIt();
}

TEST_F(DialogTest, NoAnalysisOfAnEmptyPortfolio) {
    StartWith({}).Press(27);
    host_.ExpectMessage(Exclamation("Keine Wertpapiere im Depot!", "Wertpapiere Einzelauswertung"));
    RunIt();
}

}  // namespace
}  // namespace falbrix::testing
