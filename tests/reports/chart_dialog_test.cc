// GRAFIK as a user meets it: menu 312 and picture button 36 of the main
// window, the five charts by radio button, the picture saved as PNG or SVG
// and the chart printed on landscape pages, as many as its rows need.
#include <fstream>
#include <sstream>

#include "dialogs/dialog_fixture.h"
#include "reports/chart_dialog.h"

namespace falbrix::testing {
namespace {

using platform::Window;
using reports::ChartDialog;

// Two shares, one of them in US-Dollar and losing, and a bond; liquidity 1000.
PortfolioFileContent Mixed() {
    Position siemens = Share("Siemens", 100, 50);
    siemens.SetCurrentPrice(60);
    siemens.SetLowPrice(45);
    siemens.SetHighPrice(62);
    siemens.SetTargetPrice(70);
    Position boeing = Share("Boeing", 10, 40);
    boeing.SetCurrencyIndex(1);
    boeing.SetPurchaseRate(1.5);
    boeing.SetCurrentPrice(30);
    boeing.SetStopPrice(28);
    Position bund = Share("6% Bund", 1000, 98);
    bund.SetKind(kBond);
    bund.SetCurrentPrice(99);
    PortfolioFileContent c = Holding({siemens, boeing, bund});
    c.portfolio.header = PortfolioHeader::Defaults();
    c.portfolio.header.SetLiquidity(1000);
    return c;
}

std::function<void(Window&)> ShowsChart(std::string title, std::vector<std::string> labels) {
    return [title, labels](Window& w) {
        const platform::Chart& chart = w.ChartOf(ChartDialog::kChart);
        EXPECT_EQ(chart.title, title);
        std::vector<std::string> shown;
        for (const std::string& line : w.Lines(ChartDialog::kChart))
            shown.push_back(line.substr(0, line.find(';')));
        EXPECT_EQ(shown, labels) << title;
        EXPECT_TRUE(w.Enabled(ChartDialog::kSavePicture));
        EXPECT_TRUE(w.Enabled(ChartDialog::kPrint));
    };
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST_F(DialogTest, TheRadioButtonsChooseTheFiveCharts) {
    // The picture button beside the balance's opens the same window.
    StartWith(Mixed()).Menu(312).Press(36);
    host_.ExpectDialog("GRAFIK")
        .Styled({.resizable = true, .titleBar = true})
        .Check([](Window& w) { EXPECT_TRUE(w.Checked(ChartDialog::kByPosition)); })
        .Check(
            ShowsChart("Depotstruktur nach Posten", {"Boeing", "Siemens", "6% Bund", "Liquidität"}))
        .Press(ChartDialog::kByKind)
        .Check(ShowsChart("Depotstruktur nach Gattung", {"Aktien", "Renten", "Liquidität"}))
        .Press(ChartDialog::kByCurrency)
        .Check(
            ShowsChart("Depotstruktur nach Währung", {"Deutsche Mark", "US-Dollar", "Liquidität"}))
        .Press(ChartDialog::kGains)
        .Check(ShowsChart("Gewinn/Verlust je Posten", {"Siemens", "6% Bund", "Boeing"}))
        .Check([](Window& w) {
            EXPECT_TRUE(w.Checked(ChartDialog::kGains));
            EXPECT_FALSE(w.Checked(ChartDialog::kByPosition));
            // 100 x (60 x 0.985 - 50): the gain of the list's view "Gewinn".
            EXPECT_EQ(w.Lines(ChartDialog::kChart).front(), "Siemens;910.00");
        })
        .Press(ChartDialog::kPriceRanges)
        .Check(ShowsChart("Kursspanne", {"Boeing", "Siemens", "6% Bund"}))
        .Check([](Window& w) {
            EXPECT_EQ(w.Lines(ChartDialog::kChart)[1],
                      "Siemens;45.00;62.00;50.00;60.00;0.00;70.00");
        })
        .Press(1);
    host_.ExpectDialog("GRAFIK")
        .Check(
            ShowsChart("Depotstruktur nach Posten", {"Boeing", "Siemens", "6% Bund", "Liquidität"}))
        .Press(1);
    RunIt();
}

// Each bar's amount is the gain the main list shows for the position in its
// view "Gewinn", in the same number form.
TEST_F(DialogTest, TheGainsAreThoseOfTheListsViewGewinn) {
    StartWith(Mixed()).Press(3052).Menu(312);
    host_.ExpectDialog("GRAFIK")
        .Press(ChartDialog::kGains)
        .Check([](Window& w) {
            const auto& list = w.Owner()->Lines(3000);
            ASSERT_EQ(list.size(), 3u);
            for (const std::string& bar : w.Lines(ChartDialog::kChart)) {
                SCOPED_TRACE(bar);
                const std::string title = bar.substr(0, bar.find(';'));
                const std::string amount = bar.substr(bar.find(';') + 1);
                int found = 0;
                for (const std::string& line : list) {
                    if (line.rfind(title, 0) != 0) continue;
                    ++found;
                    // After the title and the markers: cost, value, accrued
                    // interest, income, gain, percent and kind.
                    std::istringstream columns(line.substr(18));
                    std::vector<std::string> cells;
                    for (std::string cell; columns >> cell;) cells.push_back(cell);
                    ASSERT_EQ(cells.size(), 7u) << line;
                    EXPECT_EQ(cells[4], amount) << line;
                }
                EXPECT_EQ(found, 1);
            }
        })
        .Press(1);
    RunIt();
}

TEST_F(DialogTest, AnEmptyPortfolioShowsItsNoticeInsteadOfAChart) {
    StartWith(Holding({})).Press(36);
    auto& script = host_.ExpectDialog("GRAFIK");
    for (int radio : {ChartDialog::kByPosition, ChartDialog::kByKind, ChartDialog::kByCurrency,
                      ChartDialog::kGains, ChartDialog::kPriceRanges}) {
        script.Press(radio).Check([](Window& w) {
            EXPECT_EQ(w.ChartOf(ChartDialog::kChart).notice, "Keine Wertpapiere im Depot!");
            EXPECT_TRUE(w.Lines(ChartDialog::kChart).empty());
            EXPECT_FALSE(w.Enabled(ChartDialog::kSavePicture));
            EXPECT_FALSE(w.Enabled(ChartDialog::kPrint));
        });
    }
    script.Press(1);
    RunIt();
}

// The format follows the chosen name, and a name without ".png" or ".svg"
// gets ".png"; an existing file is replaced only after "Ja", and "Nein" asks
// for another name.
TEST_F(DialogTest, ThePictureIsSavedAsPngOrSvgByItsName) {
    const std::string png = dir_.File("struktur.png");
    const std::string svg = dir_.File("gewinne.SVG");
    const std::string kept = dir_.File("alt.png");
    { std::ofstream(kept) << "alt"; }
    StartWith(Mixed()).Menu(312);
    host_.ExpectDialog("GRAFIK")
        .Press(ChartDialog::kSavePicture)
        .Press(ChartDialog::kGains)
        .Press(ChartDialog::kSavePicture)
        .Press(ChartDialog::kSavePicture)
        .Press(ChartDialog::kSavePicture)
        .Press(1);
    host_.ExpectSaveFile("Als Bild speichern", png);
    host_.ExpectSaveFile("Als Bild speichern", svg);
    host_.ExpectSaveFile("Als Bild speichern", kept);
    host_.ExpectMessage({"Die Datei " + kept + " existiert bereits. Soll sie ersetzt werden?",
                         "Als Bild speichern", platform::Icon::Question, platform::Buttons::YesNo},
                        platform::Answer::No);
    host_.ExpectSaveFile("Als Bild speichern", std::nullopt);
    host_.ExpectSaveFile("Als Bild speichern", dir_.File("bild.v2"));
    RunIt();
    EXPECT_EQ(Contents(png).substr(0, 20), "png 1200x800\nBoeing;");
    EXPECT_EQ(Contents(dir_.File("bild.v2.png")).substr(0, 13), "png 1200x800\n");
    const std::string gains = Contents(svg);
    EXPECT_EQ(gains.substr(0, 13), "svg 1200x800\n");
    EXPECT_NE(gains.find("Siemens;910.00\n"), std::string::npos);
    EXPECT_EQ(Contents(kept), "alt");
    // Nothing is left beside the files.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
        files += entry.path().extension() == ".png" || entry.path().extension() == ".SVG" ||
                 entry.path().filename().string().starts_with(".");
    EXPECT_EQ(files, 4);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("bild.v2")));
}

TEST_F(DialogTest, TheChartPrintsOnOneLandscapePage) {
    StartWith(Mixed()).Menu(312);
    host_.ExpectDialog("GRAFIK")
        .Press(ChartDialog::kByCurrency)
        .Press(ChartDialog::kPrint)
        .Press(1);
    host_.ExpectPrintDialog(1, platform::PrintChoice{});
    RunIt();
    const auto& docs = host_.Documents();
    ASSERT_EQ(docs.size(), 1u);
    const platform::RecordedDocument& d = *docs[0].document;
    EXPECT_EQ(d.title, "Depotstruktur nach Währung");
    EXPECT_EQ(d.orientation, platform::PageOrientation::Landscape);
    ASSERT_EQ(d.pages.size(), 1u);
    ASSERT_EQ(d.pages[0].pictures.size(), 1u);
    const platform::RecordedPicture& p = d.pages[0].pictures[0];
    EXPECT_EQ(p.picture.format, platform::Picture::Format::Svg);
    const std::string drawn(p.picture.data.begin(), p.picture.data.end());
    EXPECT_NE(drawn.find("US-Dollar;"), std::string::npos);
    // As large as the page allows at 3:2.
    EXPECT_NEAR(p.rect.width * 2, p.rect.height * 3, 3);
    EXPECT_GT(p.rect.width, 0);
}

// 41 positions: the gains go on over a second page, which holds the worst
// losses; no row is left out, and every page is as wide as the picture.
TEST_F(DialogTest, ManyBarsPrintOnFurtherPages) {
    PortfolioFileContent many = Holding({});
    for (int i = 0; i < 41; ++i) {
        Position p = Share(("Posten " + std::to_string(i + 1)).c_str(), 10, 50);
        p.SetCurrentPrice(70.0 - i);
        many.portfolio.positions.SetAddMode();
        many.portfolio.positions.Put(p, true);
    }
    StartWith(many).Menu(312);
    host_.ExpectDialog("GRAFIK").Press(ChartDialog::kGains).Press(ChartDialog::kPrint).Press(1);
    host_.ExpectPrintDialog(2, platform::PrintChoice{});
    RunIt();
    const auto& docs = host_.Documents();
    ASSERT_EQ(docs.size(), 1u);
    const platform::RecordedDocument& d = *docs[0].document;
    EXPECT_EQ(d.orientation, platform::PageOrientation::Landscape);
    ASSERT_EQ(d.pages.size(), 2u);
    std::vector<std::string> rows;
    int top = -1;
    for (const auto& page : d.pages) {
        ASSERT_EQ(page.pictures.size(), 1u);
        const platform::RecordedPicture& p = page.pictures[0];
        std::istringstream drawn(std::string(p.picture.data.begin(), p.picture.data.end()));
        std::string line;
        std::getline(drawn, line);
        EXPECT_TRUE(line.starts_with("svg 1200x")) << line;
        while (std::getline(drawn, line)) rows.push_back(line.substr(0, line.find(';')));
        if (top >= 0) {
            EXPECT_EQ(p.rect.y, top);  // every page from the same top
        }
        top = p.rect.y;
    }
    ASSERT_EQ(rows.size(), 41u);
    EXPECT_EQ(rows.front(), "Posten 1");
    EXPECT_EQ(rows.back(), "Posten 41");  // the worst loss, printed too
}

}  // namespace
}  // namespace falbrix::testing
