// falbrix-cli chart: the data of each chart as lines for scripts, equal to
// what the window shows, and the pictures as PNG and SVG without a display.
#include <gtest/gtest.h>

#include <sstream>

#include "reports/chart_data.h"
#include "small_portfolio.h"
#include "support/run_tool.h"

namespace falbrix {
namespace {

using testing::RunTool;
using testing::Slurp;
using testing::TempDir;
using testing::ToolResult;

// Runs the command line tool on portfolio files written by the fixture and checks its exit code,
// output, error text and pictures. The expected data are not constants for the most part: Expected
// loads the same file in this process and builds the chart from it, so tool and library have to
// agree on the same fixed day. Pictures are checked by the size in the PNG header or by the texts
// in the SVG. This table ties each --kind word to its ChartChoice and drives the loops over the
// charts.
constexpr std::pair<const char*, reports::ChartChoice> kKinds[] = {
    {"posten", reports::ChartChoice::ByPosition},
    {"gattung", reports::ChartChoice::ByKind},
    {"waehrung", reports::ChartChoice::ByCurrency},
    {"gewinn", reports::ChartChoice::Gains},
    {"spanne", reports::ChartChoice::PriceRanges}};

class ChartCli : public ::testing::Test {
  protected:
    // The currency table is saved beside the portfolios, so that the tool can work with the rates
    // used here. An ASSERT cannot stand in a constructor, so a failed write is recorded and the
    // test still runs.
    ChartCli() {
        EXPECT_TRUE(SaveCurrencyTable(dir_.File("Waehrung.W10"), currencies_));
        content_ = testing::SmallPortfolio(currencies_);
        EXPECT_TRUE(WritePortfolioFile(dir_.File("depot.fbq"), FileVersion{}, content_));
        EXPECT_TRUE(WritePortfolioFile(dir_.File("leer.fbq"), FileVersion{}, {}));
    }
    // Adds the fixed day to each call, so that the output does not depend on when the test runs.
    ToolResult Run(const std::string& args) {
        return RunTool(FALBRIX_CLI, dir_, args + " --today 20.09.93");
    }
    // The chart as the window builds it from the file as the program loads it.
    std::string Expected(reports::ChartChoice choice) {
        // The same day that Run passes to the tool; with another one the two sides could value the
        // portfolio differently.
        testing::Today today(20, 9, 1993);
        PortfolioFileContent loaded;
        OpenPortfolio(dir_.File("depot.fbq"), {FileVersion{}.version, &currencies_, nullptr},
                      loaded);
        // Without positions both sides could be empty, and the comparison would prove nothing.
        EXPECT_GT(loaded.portfolio.positions.Count(), 0);
        const Valuation valuation(currencies_, loaded.portfolio.header);
        std::string text;
        for (const std::string& line :
             platform::ChartLines(reports::ChartOf(choice, loaded.portfolio.positions, valuation)))
            text += line + "\n";
        return text;
    }

    const CurrencyTable currencies_ = CurrencyTable::Defaults();
    TempDir dir_;
    PortfolioFileContent content_;
};

TEST_F(ChartCli, PrintsTheDataOfEachChartAsTheWindowShowsIt) {
    for (const auto& [kind, choice] : kKinds) {
        SCOPED_TRACE(kind);
        const ToolResult r = Run(std::string("chart depot.fbq --kind ") + kind);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, Expected(choice));
        EXPECT_FALSE(r.out.empty());
    }
    // Two lines of it in full, as a script reads them.
    const std::string kinds = Run("chart depot.fbq --kind gattung").out;
    EXPECT_EQ(kinds.substr(0, 7), "Aktien;");
    EXPECT_NE(kinds.find("\nNullkupon;"), std::string::npos);
    const std::string ranges = Run("chart depot.fbq --kind spanne").out;
    // After the title come low, high, purchase, current, stop and target: bought at 651.50, now at
    // 688.20, with the stop at 579.83 and the target at 600.00.
    EXPECT_NE(ranges.find("\nSiemens Stammak;651.50;651.50;651.50;688.20;579.83;600.00\n"),
              std::string::npos)
        << ranges;
}

TEST_F(ChartCli, AnEmptyPortfolioPrintsNoDataAndItsNotice) {
    for (const auto& [kind, choice] : kKinds) {
        SCOPED_TRACE(kind);
        const ToolResult r = Run(std::string("chart leer.fbq --kind ") + kind);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "");
        // An empty portfolio is no error, hence exit code 0. The notice goes to the error stream,
        // so a script reading the output gets no line that is not data.
        EXPECT_EQ(r.err, "Keine Wertpapiere im Depot!\n");
    }
}

// Reads width and height from the IHDR chunk. The signature takes 8 bytes, the chunk's length and
// type 4 each, so the width starts at byte 16 and the height at 20. The caller has to pass at
// least 24 bytes.
std::pair<int, int> PngSize(const std::string& bytes) {
    const auto big = [&bytes](std::size_t at) {
        int v = 0;
        // Big-endian: the bytes 0, 0, 4, 176 give 4 * 256 + 176 = 1200. Without the cast a signed
        // char would turn 176 into -80 and the result into 944.
        for (std::size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {big(16), big(20)};
}

TEST_F(ChartCli, WritesEachChartAsPngAndSvg) {
    for (const auto& [kind, choice] : kKinds) {
        SCOPED_TRACE(kind);
        const std::string png = dir_.File(std::string(kind) + ".png");
        const std::string svg = dir_.File(std::string(kind) + ".svg");
        ToolResult r = Run(std::string("chart depot.fbq --kind ") + kind + " --png " + png);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string image = Slurp(png);
        // Guards PngSize below, which reads up to byte 23.
        ASSERT_GT(image.size(), 24u);
        EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(PngSize(image), std::make_pair(1200, 800));
        r = Run(std::string("chart depot.fbq --kind ") + kind + " --svg " + svg);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string drawing = Slurp(svg);
        EXPECT_NE(drawing.find("<svg width=\"1200\" height=\"800\""), std::string::npos);
    }
    // The title is drawn as text, the labels too.
    const std::string kinds = Slurp(dir_.File("gattung.svg"));
    EXPECT_NE(kinds.find("Depotstruktur nach Gattung"), std::string::npos);
    EXPECT_NE(kinds.find("Nullkupon"), std::string::npos);

    // The relative name ends up in dir_, where the tool runs.
    const ToolResult sized = Run("chart depot.fbq --kind gewinn --png klein.png --size 600x400");
    ASSERT_EQ(sized.exitCode, 0) << sized.err;
    EXPECT_EQ(PngSize(Slurp(dir_.File("klein.png"))), std::make_pair(600, 400));
}

// 41 positions, the gains of which need more rows than 800 pixels hold:
// the picture grows in height, and every bar's name and amount is drawn,
// the worst losses' too.
TEST_F(ChartCli, APictureOfManyPositionsHoldsEveryBar) {
    PortfolioFileContent many;
    for (int i = 0; i < 41; ++i) {
        Position p = testing::Held({.title = "Posten " + std::to_string(i + 1), .nominal = 10});
        // Prices fall from 70 to 30, so each position gains less than the one before it.
        p.SetCurrentPrice(70.0 - i);
        testing::Add(many.portfolio.positions, p);
    }
    ASSERT_TRUE(WritePortfolioFile(dir_.File("p41.fbq"), FileVersion{}, many));
    ToolResult r = Run("chart p41.fbq --kind gewinn --png g.png");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto [width, height] = PngSize(Slurp(dir_.File("g.png")));
    EXPECT_EQ(width, 1200);
    EXPECT_GE(height, platform::HeightForRows(41));
    r = Run("chart p41.fbq --kind gewinn --svg g.svg");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string drawing = Slurp(dir_.File("g.svg"));
    // The printed data tell which names and amounts the drawing has to contain.
    std::istringstream lines(Run("chart p41.fbq --kind gewinn").out);
    int bars = 0;
    for (std::string line; std::getline(lines, line); ++bars) {
        const std::size_t semicolon = line.find(';');
        // The brackets make this match a whole text element: "Posten 1" is not found inside
        // "Posten 10".
        EXPECT_NE(drawing.find(">" + line.substr(0, semicolon) + "<"), std::string::npos) << line;
        EXPECT_NE(drawing.find(">" + line.substr(semicolon + 1) + " "), std::string::npos) << line;
    }
    EXPECT_EQ(bars, 41);
    // No text was shortened down to the bare ellipsis.
    EXPECT_EQ(drawing.find(">…<"), std::string::npos);
}

TEST_F(ChartCli, RefusesWhatItCannotDo) {
    const struct {
        const char* args;
        // Null where the wording is left open and only the failure counts, as for a file that does
        // not exist.
        const char* error;
    } cases[] = {
        {"chart depot.fbq", "chart needs --kind posten, gattung, waehrung, gewinn or spanne"},
        {"chart depot.fbq --kind Posten",
         "chart needs --kind posten, gattung, waehrung, gewinn or spanne"},
        {"chart depot.fbq --kind posten --png a.png --svg a.svg",
         "chart takes --svg or --png, not both"},
        {"chart depot.fbq --kind posten --size 10x10", "--size needs --svg or --png"},
        {"chart depot.fbq --kind posten --png a.png --size 10x",
         "--size takes WIDTHxHEIGHT in pixels, e.g. 1200x800"},
        {"chart depot.fbq --kind posten --png a.png --size 0x10",
         "--size takes WIDTHxHEIGHT in pixels, e.g. 1200x800"},
        {"chart fehlt.fbq --kind posten", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = Run(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.out, "");
        if (c.error) {
            EXPECT_EQ(r.err, std::string("falbrix-cli: ") + c.error + "\n");
        }
    }
    // Several refused calls name a.png; none of them may have started to write it.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("a.png")));
}

// The data need no Qt: a copy without the output module prints them, and
// only the picture fails, leaving no file behind.
TEST_F(ChartCli, TheDataNeedNoQt) {
    const std::string alone = testing::CopyAlone(FALBRIX_CLI, dir_);
    const ToolResult data = RunTool(alone, dir_, "chart depot.fbq --kind gattung --today 20.09.93");
    EXPECT_EQ(data.exitCode, 0) << data.err;
    EXPECT_EQ(data.out, Expected(reports::ChartChoice::ByKind));
    const ToolResult picture =
        RunTool(alone, dir_, "chart depot.fbq --kind gattung --png bild.png --today 20.09.93");
    EXPECT_NE(picture.exitCode, 0);
    // Compares the beginning only, since the reason behind the colon depends on the system.
    EXPECT_EQ(picture.err.rfind("falbrix-cli: cannot load the PDF output: ", 0), 0u) << picture.err;
    // Looks for the name anywhere in each file name, so a temporary file with an added prefix or
    // suffix is found too.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
        EXPECT_EQ(entry.path().filename().string().find("bild.png"), std::string::npos)
            << entry.path();
}

}  // namespace
}  // namespace falbrix
