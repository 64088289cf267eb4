#include <filesystem>

#include "data/file_io.h"
#include "shell_fixture.h"

namespace falbrix::testing {
namespace {

using shell::MainWindow;
namespace id = shell::id;

// Compared as a whole with the header of the window, so the number of spaces between the column
// titles counts too.
const char* const kHeaderPurchase =
    "Name             Kaufdatum  Stk-Zahl  Kaufkurs  Währ. Kurs   Spesen   Kaufwert";

TEST_F(ShellTest, FirstStartInAnEmptyDirectory) {
    ExpectMainWindow().Check([](platform::Window& w) {
        EXPECT_TRUE(w.Checked(id::kViewPurchase));
        EXPECT_EQ(w.Text(id::kHeader), kHeaderPurchase);
        EXPECT_TRUE(w.Lines(id::kList).empty());
        EXPECT_EQ(w.Selection(id::kList), -1);
        EXPECT_EQ(w.Text(id::kFileName), "*.fbq");
        EXPECT_EQ(w.Text(5), "Datei: ");
        EXPECT_EQ(w.Caption(), "Falbrix     V 1.0");
    });
    Run();
    // Run itself has to leave both files behind. file_size throws when a file is missing, so a
    // start that writes none fails here as well.
    EXPECT_EQ(std::filesystem::file_size(dir_.File("Waehrung.W10")), 542u);
    EXPECT_EQ(std::filesystem::file_size(dir_.File("Falkonf.cfg")), 6u);
    EXPECT_EQ(host_.StartPictures(), (std::vector<std::pair<std::string, int>>{{"Logo", 2000}}));
    EXPECT_FALSE(window().Modified());
    EXPECT_EQ(window().ViewMode(), 0);
    EXPECT_EQ(state().selectedCurrency, 0);
}

TEST_F(ShellTest, FontSizeChoosesTheTemplate) {
    struct Case {
        std::int16_t fontSize;
        const char* templateName;
    };
    // Sizes 0 to 2 each have a template of their own; 3 and -1 lie just outside that range on
    // either side and must fall back to the one of size 0.
    const Case cases[] = {
        {0, "DISPLAYK"}, {1, "DISPLAYM"}, {2, "DISPLAYG"}, {3, "DISPLAYK"}, {-1, "DISPLAYK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontSize);
        // The settings must be on disk before Run, because each pass is a new start that picks its
        // template from them.
        ASSERT_TRUE(SaveSettings(dir_.File("Falkonf.cfg"), ProgramSettings{c.fontSize, 1}));
        ExpectMainWindow(c.templateName);
        Run();
    }
}

TEST_F(ShellTest, SwitchingViewsKeepsTheSelection) {
    const std::string path = WriteDepot("drei.fbq", ThreeShares());
    // Rows count from 0, so this selects the second share, the Bayer line looked for below. Row 0
    // would prove less, since a list that is merely refilled might select it by itself.
    ExpectMainWindow()
        .Select(id::kList, 1)
        .Press(3052)
        .Check([](platform::Window& w) {
            EXPECT_EQ(
                w.Text(id::kHeader),
                "Name              Kaufwert  Kurswert   Stückzins   Zins/Div.   Gewinn   Gew.%  ");
            EXPECT_EQ(w.Selection(id::kList), 1);
            EXPECT_EQ(w.Lines(id::kList).size(), 3u);
            EXPECT_EQ(w.Lines(id::kList)[1].substr(0, 5), "Bayer");
            EXPECT_EQ(w.Lines(id::kList)[1].back(), 'A');  // the kind letter of view 2
            EXPECT_FALSE(w.Checked(3050));
        })
        .Press(3053)
        .Check([](platform::Window& w) {
            EXPECT_EQ(static_cast<MainWindow&>(w).ViewMode(), 3);
            EXPECT_EQ(w.Selection(id::kList), 1);
        });
    Run({path});
}

TEST_F(ShellTest, TheSamplePortfolioShowsEveryKind) {
    ExpectMainWindow().Press(3052).Check([](platform::Window& w) {
        const auto& lines = w.Lines(id::kList);
        // ASSERT_EQ leaves only this lambda. It keeps lines[0] and lines[2] from reaching past a
        // shorter list, while the rest of the test still runs.
        ASSERT_EQ(lines.size(), 5u);
        std::string kinds;
        for (const std::string& line : lines) kinds += line.back();
        EXPECT_EQ(kinds, "AAARN");
        EXPECT_EQ(lines[0][15], '!');  // below its stop price
        EXPECT_EQ(lines[2][16], '?');  // above its target
    });
    Run({FALBRIX_SAMPLE});
    EXPECT_EQ(state().data.content.transactions.Count(), 1);
}

TEST_F(ShellTest, YearEndAnsweredNoChangesNothing) {
    PortfolioFileContent content = ThreeShares();
    // A fee sum that is not zero makes a reset visible: had the year-end run despite the No, the
    // sum or the capital, still 0.0 here, would differ at the end.
    content.portfolio.header.SetSumFees(97.5);
    const std::string path = WriteDepot("depot.fbq", content);
    ExpectMainWindow().Menu(308);
    ExpectYearEndQuestions(platform::Answer::No);
    Run({path});
    EXPECT_FALSE(window().Modified());
    EXPECT_EQ(state().data.content.portfolio.header.SumFees(), 97.5);
    EXPECT_EQ(state().data.content.portfolio.header.Capital(), 0.0);
}

TEST_F(ShellTest, CanCloseAsksOnlyAfterChanges) {
    // No question is queued for this first run, as an unchanged window has to agree to close
    // without asking.
    ExpectMainWindow().Check([](platform::Window& w) { EXPECT_TRUE(w.CanClose()); });
    Run();

    // The year-end changes the portfolio without a dialog.
    const std::string path = WriteDepot("depot.fbq", ThreeShares());
    const auto closing =
        Question("Wollen Sie das Programm trotzdem beenden?", "Die Daten wurden geändert !!!");
    ExpectMainWindow()
        .Menu(308)
        .Check([](platform::Window& w) { EXPECT_FALSE(w.CanClose()); })  // answered No
        .Check([](platform::Window& w) { EXPECT_TRUE(w.CanClose()); })   // answered Yes
        .Press(23)                                                       // No: stays open
        .Check([](platform::Window& w) { EXPECT_FALSE(w.Ended()); })
        .Press(23);               // Yes: ends
    ExpectYearEnd(" 192075.00");  // 3 x 100 x 650 net of 1.5 % fees, right-aligned in ten
    // The answers are used up in the order of the steps: the first No and Yes go to the two
    // CanClose calls, the second pair to the two presses of 23. A Yes given to CanClose is thus
    // not remembered, and the next attempt asks again.
    host_.ExpectMessage(closing, platform::Answer::No);
    host_.ExpectMessage(closing, platform::Answer::Yes);
    host_.ExpectMessage(closing, platform::Answer::No);
    host_.ExpectMessage(closing, platform::Answer::Yes);
    Run({path});
    EXPECT_TRUE(window().Ended());
    // Leaving with Yes does not save, so the changes still count as unsaved after the end.
    EXPECT_TRUE(window().Modified());
    EXPECT_NEAR(state().data.content.portfolio.header.Capital(), 192075.0, 0.005);
}

}  // namespace
}  // namespace falbrix::testing
