// WERTENTW (menu 313) and KURSVERL (button 1122 of EPANALYSE) as a user
// meets them, over small portfolios whose archive is filled in the test:
// the periods, the figures and the lines they show, the picture and the
// print, and the refusal when no archive can be read.
#include <fstream>
#include <sstream>

#include "arithmetic/euro.h"
#include "arithmetic/performance.h"
#include "data/dates.h"
#include "data/price_archive.h"
#include "dialogs/dialog_fixture.h"
#include "reports/performance_dialog.h"
#include "reports/position_analysis_dialog.h"
#include "reports/price_history_dialog.h"

namespace falbrix::testing {
namespace {

using platform::Window;
using reports::PerformanceDialog;
using reports::PriceHistoryDialog;

int Day(const char* date) {
    const std::optional<int> day = DayOfDateText(date);
    if (!day) ADD_FAILURE() << "no date: " << date;
    return day.value_or(0);
}

// A purchase as the buy dialog books it, then priced at `current`.
Position Bought(const char* title, const char* wkn, double nominal, double price, const char* date,
                double current) {
    Position p = Share(title, nominal, price);
    p.SetSecurityNo(wkn);
    p.SetPurchaseDate(date);
    p.SetCurrentPrice(current);
    return p;
}

// The sold record of all of p.
Position Sold(Position p, double price, const char* date) {
    p.SetCurrentPrice(price);
    p.SetCurrentRate(1);
    p.SetCurrentDate(date);
    p.SetSaleFees(0);
    return p;
}

// In DM: Siemens 10 @ 100 since 01.06.25 at 130 today, BASF 20 @ 50 since
// 01.03.26 at 45; Bayer 10 @ 60 from 02.01.24, sold at 80 on 01.07.26.
PortfolioFileContent ThreeRecords() {
    PortfolioFileContent c = Holding({Bought("Siemens", "723610", 10, 100, "01.06.25", 130),
                                      Bought("BASF", "515100", 20, 50, "01.03.26", 45)});
    c.transactions.SetAddMode();
    c.transactions.Put(Sold(Bought("Bayer", "575200", 10, 60, "02.01.24", 60), 80, "01.07.26"),
                       true);
    return c;
}

std::string Percent(double fraction) {
    return Cents(fraction * 100) + " %";
}
std::string Dm(double amount) {
    return Cents(amount) + " DM";
}

// The window's figures in the order of its labels.
std::vector<std::string> TextsOf(const PerformanceFigures& f) {
    return {Dm(f.startValue),
            Dm(f.endValue),
            Dm(f.inflows),
            Dm(f.outflows),
            Dm(f.gain),
            Percent(f.ttwror),
            Percent(f.ttwrorPerYear),
            f.irr ? Percent(*f.irr) : "—",
            Percent(f.maxDrawdown)};
}

std::vector<std::string> Shown(Window& w) {
    std::vector<std::string> values;
    for (int i = 0; i < PerformanceDialog::kFigures; ++i)
        values.push_back(w.Text(PerformanceDialog::kFirstValue + i));
    return values;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class PerformanceWindowTest : public DialogTest {
  protected:
    // A price in the archive beside the currency file, and the same in the
    // history the expected figures are computed from.
    void Price(const char* wkn, const char* date, double price, const char* currency = "") {
        rows_.push_back({wkn, Day(date), price, currency});
        int index = -1;
        if (*currency) {
            const auto at = std::find(market_.currencies.begin(), market_.currencies.end(),
                                      std::string(currency));
            index = static_cast<int>(at - market_.currencies.begin());
            if (at == market_.currencies.end()) market_.currencies.push_back(currency);
        }
        market_.prices[wkn].push_back({Day(date), price, index});
    }
    void Rate(const char* iso, const char* date, double perEuro) {
        rates_.push_back({iso, Day(date), perEuro});
        market_.rates[iso].push_back({Day(date), perEuro});
    }
    // Writes what was given into the archive.
    void FillArchive() {
        std::string error;
        auto archive = PriceArchive::OpenOrCreate(ArchivePath(), error);
        ASSERT_TRUE(archive) << error;
        ASSERT_TRUE(archive->Begin());
        for (const Row& r : rows_)
            ASSERT_TRUE(
                archive->PutPrice(r.wkn, r.day, r.price, r.currency, PriceOrigin::kHistoryFile));
        for (const RateRow& r : rates_) ASSERT_TRUE(archive->PutRate(r.iso, r.day, r.perEuro));
        ASSERT_TRUE(archive->Commit());
    }
    std::string ArchivePath() const { return ArchivePathBeside(dir_.File(kCurrencyFileName)); }

    // The returns of the portfolio in the window over these days.
    PerformanceFigures Expected(int from, int to, std::optional<std::string> wkn = {}) {
        const PerformanceSeries series = PerformanceSeriesOf(
            {state().data.content, state().data.currencies, market_, Day("16.12.26")},
            {from, to, std::move(wkn)});
        return PerformanceFiguresOf(series);
    }

    // The archive of ThreeRecords.
    void ArchiveThreeRecords() {
        Price("723610", "31.12.25", 110, "DEM");
        Price("723610", "30.06.26", 120, "DEM");
        Price("723610", "15.11.26", 125, "DEM");
        Price("515100", "30.06.26", 48);
        Price("575200", "31.12.25", 70);
        Price("575200", "30.06.26", 78);
        FillArchive();
    }

    struct Row {
        std::string wkn;
        int day;
        double price;
        std::string currency;
    };
    struct RateRow {
        std::string iso;
        int day;
        double perEuro;
    };
    std::vector<Row> rows_;
    std::vector<RateRow> rates_;
    MarketHistory market_;
};

// Every button's period ends today, starts no earlier than the first
// purchase, fills the date fields, and shows the figures of that period
// and the lines from the day before it to today.
TEST_F(PerformanceWindowTest, EveryPeriodButtonShowsItsPeriodsFiguresAndLines) {
    ArchiveThreeRecords();
    struct Case {
        int button;
        const char* from;
    };
    const Case cases[] = {
        {PerformanceDialog::kOneMonth, "17.11.26"},   {PerformanceDialog::kSixMonths, "17.06.26"},
        {PerformanceDialog::kThisYear, "01.01.26"},   {PerformanceDialog::kOneYear, "17.12.25"},
        {PerformanceDialog::kThreeYears, "02.01.24"}, {PerformanceDialog::kFiveYears, "02.01.24"},
        {PerformanceDialog::kAll, "02.01.24"},
    };
    auto& script = StartWith(ThreeRecords()).Menu(313);
    auto& dialog = host_.ExpectDialog("WERTENTW").Styled({.resizable = true, .titleBar = true});
    // It opens on the whole time.
    dialog.Check(Shows(PerformanceDialog::kFrom, "02.01.24"));
    for (const Case& c : cases) {
        dialog.Press(c.button).Check([&, c](Window& w) {
            SCOPED_TRACE(c.from);
            EXPECT_EQ(w.Text(PerformanceDialog::kFrom), c.from);
            EXPECT_EQ(w.Text(PerformanceDialog::kTo), "16.12.26");
            const PerformanceFigures f = Expected(Day(c.from), Day("16.12.26"));
            EXPECT_EQ(Shown(w), TextsOf(f));
            const std::string before = DateTextOfDay(Day(c.from) - 1);
            const std::string points = std::to_string(Day("16.12.26") - Day(c.from) + 2);
            const std::vector<std::string>& lines = w.Lines(PerformanceDialog::kChart);
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_TRUE(lines[0].starts_with("Depotwert;" + before + ";16.12.26;" + points + ";"));
            EXPECT_TRUE(lines[0].ends_with(";" + Cents(f.endValue))) << lines[0];
            EXPECT_TRUE(lines[1].starts_with("Investiertes Kapital;" + before + ";16.12.26;" +
                                             points + ";"));
            EXPECT_TRUE(lines[1].ends_with(";" + Cents(f.startValue + f.inflows - f.outflows)))
                << lines[1];
            EXPECT_TRUE(lines[2].starts_with("TTWROR;" + before + ";16.12.26;" + points + ";"));
            EXPECT_TRUE(lines[2].ends_with(";" + Cents(f.ttwror * 100))) << lines[2];
            EXPECT_TRUE(w.Enabled(PerformanceDialog::kSavePicture));
            EXPECT_TRUE(w.Enabled(PerformanceDialog::kPrint));
        });
    }
    dialog.Press(1);
    script.Check([](Window& w) { EXPECT_FALSE(static_cast<shell::MainWindow&>(w).Modified()); });
    RunIt();
}

// Worked by hand. The last month: the start value is that of 16.11.26
// (Siemens at 125 from the archive, BASF at 48), the end today's prices.
// The whole time: from nothing, every purchase in, the sale out.
TEST_F(PerformanceWindowTest, TheFiguresOfTheLastMonthAndOfTheWholeTime) {
    ArchiveThreeRecords();
    StartWith(ThreeRecords()).Menu(313);
    host_.ExpectDialog("WERTENTW")
        .Check([](Window& w) {
            const std::vector<std::string> shown = Shown(w);
            EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 5),
                      (std::vector<std::string>{"0.00 DM", "2200.00 DM", "2600.00 DM", "800.00 DM",
                                                "400.00 DM"}));
            EXPECT_EQ(w.Lines(PerformanceDialog::kChart)[1],
                      "Investiertes Kapital;01.01.24;16.12.26;1081;0.00;2600.00;1800.00");
        })
        .Press(PerformanceDialog::kOneMonth)
        .Check([](Window& w) {
            const std::vector<std::string> shown = Shown(w);
            EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 6),
                      (std::vector<std::string>{"2210.00 DM", "2200.00 DM", "0.00 DM", "0.00 DM",
                                                "-10.00 DM", "-0.45 %"}));
            EXPECT_EQ(shown[8], "0.45 %");
            EXPECT_EQ(w.Lines(PerformanceDialog::kChart)[0],
                      "Depotwert;16.11.26;16.12.26;31;2200.00;2210.00;2200.00");
        })
        .Check([](Window& w) {
            // Each label beside its value.
            const char* labels[] = {"Wert am Anfang", "Wert am Ende", "Zuflüsse",
                                    "Abflüsse",       "Gewinn",       "TTWROR",
                                    "TTWROR p.a.",    "IZF p.a.",     "Max. Drawdown"};
            for (int i = 0; i < PerformanceDialog::kFigures; ++i)
                EXPECT_EQ(w.Text(PerformanceDialog::kFirstLabel + i), labels[i]);
        })
        .Press(1);
    RunIt();
}

// A typed period is shown as typed within the portfolio's life: a start
// before the first purchase moves to it, an end after today to today; one
// that ends before the first purchase shows that nothing was held. Wrong
// dates are refused as in the entry dialogs, and so is an end before the
// start.
TEST_F(PerformanceWindowTest, ATypedPeriod) {
    ArchiveThreeRecords();
    struct Case {
        const char* from;
        const char* to;
        const char* shownFrom;
        const char* shownTo;
    };
    const Case cases[] = {
        {"01.07.25", "30.09.26", "01.07.25", "30.09.26"},
        {"01.01.20", "31.12.24", "02.01.24", "31.12.24"},
        {"01.12.26", "31.12.27", "01.12.26", "16.12.26"},
    };
    StartWith(ThreeRecords()).Menu(313);
    auto& shown = host_.ExpectDialog("WERTENTW");
    for (const Case& c : cases) {
        shown.Type(PerformanceDialog::kFrom, c.from)
            .Type(PerformanceDialog::kTo, c.to)
            .Press(PerformanceDialog::kApply)
            .Check([&, c](Window& w) {
                SCOPED_TRACE(std::string(c.from) + " - " + c.to);
                EXPECT_EQ(w.Text(PerformanceDialog::kFrom), c.shownFrom);
                EXPECT_EQ(w.Text(PerformanceDialog::kTo), c.shownTo);
                EXPECT_EQ(Shown(w), TextsOf(Expected(Day(c.shownFrom), Day(c.shownTo))));
                EXPECT_TRUE(w.Lines(PerformanceDialog::kChart)[0].starts_with(
                    "Depotwert;" + DateTextOfDay(Day(c.shownFrom) - 1) + ";" + c.shownTo + ";"));
            });
    }
    // Before the first purchase: nothing to draw, save or print; all figures 0.
    shown.Type(PerformanceDialog::kFrom, "01.01.20")
        .Type(PerformanceDialog::kTo, "31.12.23")
        .Press(PerformanceDialog::kApply)
        .Check([](Window& w) {
            EXPECT_EQ(w.Text(PerformanceDialog::kFrom), "01.01.20");
            EXPECT_EQ(w.Text(PerformanceDialog::kTo), "31.12.23");
            EXPECT_EQ(w.Text(PerformanceDialog::kChart), reports::kNothingHeldNotice);
            EXPECT_TRUE(w.Lines(PerformanceDialog::kChart).empty());
            EXPECT_EQ(Shown(w),
                      (std::vector<std::string>{"0.00 DM", "0.00 DM", "0.00 DM", "0.00 DM",
                                                "0.00 DM", "0.00 %", "0.00 %", "—", "0.00 %"}));
            EXPECT_FALSE(w.Enabled(PerformanceDialog::kSavePicture));
            EXPECT_FALSE(w.Enabled(PerformanceDialog::kPrint));
        });
    // A wrong shape is caught as the field is left; a date that is none, an
    // empty field, an end before the start and a start after today when the
    // period is applied.
    shown.Type(PerformanceDialog::kFrom, "01.01").Press(PerformanceDialog::kApply);
    host_.ExpectMessage(kDateShape);
    shown.Type(PerformanceDialog::kFrom, "31.02.26").Press(PerformanceDialog::kApply);
    host_.ExpectMessage(kDateError);
    shown.Type(PerformanceDialog::kFrom, "").Press(PerformanceDialog::kApply);
    host_.ExpectMessage(kDateError);
    shown.Type(PerformanceDialog::kFrom, "01.02.26")
        .Type(PerformanceDialog::kTo, "31.01.26")
        .Press(PerformanceDialog::kApply);
    host_.ExpectMessage(Stop("Das Enddatum liegt vor dem Anfangsdatum.", "Eingabefehler"));
    shown.Type(PerformanceDialog::kFrom, "17.12.26")
        .Type(PerformanceDialog::kTo, "31.12.26")
        .Press(PerformanceDialog::kApply);
    host_.ExpectMessage(Stop("Das Anfangsdatum liegt nach dem heutigen Tag.", "Eingabefehler"));
    shown
        .Check([](Window& w) {
            // The period shown last stays.
            EXPECT_EQ(w.Text(PerformanceDialog::kChart), reports::kNothingHeldNotice);
        })
        .Press(1);
    RunIt();
}

// An empty portfolio needs no archive: the window shows the chart's notice.
TEST_F(PerformanceWindowTest, AnEmptyPortfolioShowsTheNotice) {
    StartWith(Holding({})).Menu(313);
    host_.ExpectDialog("WERTENTW")
        .Check([](Window& w) {
            EXPECT_EQ(w.Text(PerformanceDialog::kChart), "Keine Wertpapiere im Depot!");
            EXPECT_TRUE(w.Lines(PerformanceDialog::kChart).empty());
            EXPECT_FALSE(w.Enabled(PerformanceDialog::kSavePicture));
            EXPECT_FALSE(w.Enabled(PerformanceDialog::kPrint));
            EXPECT_EQ(w.Text(PerformanceDialog::kFirstValue + 1), "0.00 DM");
        })
        .Press(1);
    RunIt();
    EXPECT_FALSE(std::filesystem::exists(ArchivePath()));
}

// Missing or damaged: a stop box with SQLite's reason, and no window.
TEST_F(PerformanceWindowTest, AnArchiveThatCannotBeReadIsReported) {
    struct Case {
        const char* what;
        const char* contents;  // nullptr: no file
    };
    const Case cases[] = {{"missing", nullptr}, {"damaged", "kein SQLite, nur Text\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(ArchivePath());
        std::string reason = "die Datei " + ArchivePath() + " gibt es noch nicht";
        if (c.contents) {
            std::ofstream(ArchivePath()) << std::string(4096, 'x') << c.contents;
            ASSERT_EQ(PriceArchive::Open(ArchivePath(), reason), nullptr);
        }
        StartWith(ThreeRecords()).Menu(313);
        host_.ExpectMessage(
            Stop("Das Kursarchiv kann nicht gelesen werden: " + reason, "Wertentwicklung"));
        RunIt();
    }
}

// The picture and the page hold the three lines; the picture's name gets
// ".png" unless it ends in ".svg", the page is landscape.
TEST_F(PerformanceWindowTest, ThePictureIsSavedAndTheChartPrinted) {
    ArchiveThreeRecords();
    const std::string png = dir_.File("verlauf");
    const std::string svg = dir_.File("verlauf.svg");
    StartWith(ThreeRecords()).Menu(313);
    host_.ExpectDialog("WERTENTW")
        .Press(PerformanceDialog::kOneYear)
        .Press(PerformanceDialog::kSavePicture)
        .Press(PerformanceDialog::kSavePicture)
        .Press(PerformanceDialog::kPrint)
        .Press(1);
    host_.ExpectSaveFile("Als Bild speichern", png);
    host_.ExpectSaveFile("Als Bild speichern", svg);
    host_.ExpectPrintDialog(1, platform::PrintChoice{});
    RunIt();
    EXPECT_EQ(host_.FileProposals().at(0), "Wertentwicklung.png");
    const std::string picture = Contents(png + ".png");
    EXPECT_TRUE(picture.starts_with("png 1200x800\nDepotwert;16.12.25;16.12.26;366;")) << picture;
    EXPECT_TRUE(Contents(svg).starts_with("svg 1200x800\nDepotwert;16.12.25;")) << Contents(svg);
    const auto& docs = host_.Documents();
    ASSERT_EQ(docs.size(), 1u);
    const platform::RecordedDocument& d = *docs[0].document;
    EXPECT_EQ(d.title, "Wertentwicklung 17.12.25 – 16.12.26");
    EXPECT_EQ(d.orientation, platform::PageOrientation::Landscape);
    ASSERT_EQ(d.pages.size(), 1u);
    ASSERT_EQ(d.pages[0].pictures.size(), 1u);
    const platform::Picture& printed = d.pages[0].pictures[0].picture;
    EXPECT_EQ(printed.format, platform::Picture::Format::Svg);
    const std::string drawn(printed.data.begin(), printed.data.end());
    EXPECT_NE(drawn.find("\nTTWROR;16.12.25;16.12.26;366;"), std::string::npos) << drawn;
}

// --- Kursverlauf

// The analysis's button opens the price history of the position it shows,
// and after it the analysis goes on where it was.
TEST_F(PerformanceWindowTest, TheAnalysisOpensThePriceHistoryOfThePositionShown) {
    ArchiveThreeRecords();
    StartWith(ThreeRecords()).Select(shell::id::kList, 0).Press(27);
    host_.ExpectDialog("EPANALYSE")
        .Press(reports::PositionAnalysisDialog::kPriceHistory)
        .Press(reports::PositionAnalysisDialog::kNext)
        .Press(reports::PositionAnalysisDialog::kPriceHistory)
        .Check(Shows(reports::PositionAnalysisDialog::kIdentity,
                     "      10 Stk Siemens gekauft am 01.06.25 / Währung: Deutsche Mark"))
        .Press(1);
    host_.ExpectDialog("KURSVERL")
        .Styled({.resizable = true, .titleBar = true})
        .Check([](Window& w) {
            EXPECT_EQ(w.Text(PriceHistoryDialog::kChart), "BASF");
            EXPECT_EQ(w.Lines(PriceHistoryDialog::kChart),
                      (std::vector<std::string>{"Kurs;30.06.26;16.12.26;2;45.00;48.00;45.00",
                                                "Kaufkurs;50.00", "Stop;0.00", "Kursziel;0.00"}));
        })
        .Press(1);
    host_.ExpectDialog("KURSVERL")
        .Check([this](Window& w) {
            EXPECT_EQ(w.Text(PriceHistoryDialog::kChart), "Siemens");
            EXPECT_EQ(w.Lines(PriceHistoryDialog::kChart)[0],
                      "Kurs;31.12.25;16.12.26;4;110.00;130.00;130.00");
            const PerformanceFigures f = Expected(Day("01.06.25"), Day("16.12.26"), "723610");
            EXPECT_EQ(w.Text(PriceHistoryDialog::kReturnLabel), "TTWROR seit 01.06.25");
            EXPECT_EQ(w.Text(PriceHistoryDialog::kReturn), Percent(f.ttwror));
            ASSERT_TRUE(f.irr);
            EXPECT_EQ(w.Text(PriceHistoryDialog::kIrrLabel), "IZF p.a.");
            EXPECT_EQ(w.Text(PriceHistoryDialog::kIrr), Percent(*f.irr));
            // 1300 from 1000 with no price of the archive before the purchase.
            EXPECT_EQ(w.Text(PriceHistoryDialog::kReturn), "30.00 %");
        })
        .Press(1);
    RunIt();
}

// A bond's percent is never converted, whatever it is marked with; a
// share's price archived in Euro is converted to its US-Dollar at the rate
// of its day, and left out before the archive has one.
TEST_F(PerformanceWindowTest, ABondAndAForeignShare) {
    Position bund = Bought("6% Bund", "113520", 1000, 98, "02.01.26", 101);
    bund.SetKind(kBond);
    bund.SetTargetPrice(104);
    Position boeing = Bought("Boeing", "850471", 10, 200, "02.01.26", 230);
    boeing.SetCurrencyIndex(1);  // US$
    boeing.SetPurchaseRate(1.5);
    boeing.SetStopPrice(180);
    Price("113520", "30.06.26", 99.5, "%");
    Price("113520", "30.09.26", 100.2, "EUR");
    Price("850471", "01.05.26", 150, "EUR");  // no rate of the US-Dollar yet
    Price("850471", "01.06.26", 210, "USD");
    Price("850471", "01.08.26", 190, "EUR");
    Rate("USD", "31.07.26", 1.10);
    FillArchive();
    const PortfolioFileContent content = Holding({bund, boeing});
    struct Case {
        int line;
        std::vector<std::string> lines;
        const char* wkn;
    };
    // The list shows Boeing first.
    const Case cases[] = {
        {1,
         {"Kurs;30.06.26;16.12.26;3;99.50;101.00;101.00", "Kaufkurs;98.00", "Stop;0.00",
          "Kursziel;104.00"},
         "113520"},
        {0,
         {"Kurs;01.06.26;16.12.26;3;209.00;230.00;230.00", "Kaufkurs;200.00", "Stop;180.00",
          "Kursziel;0.00"},
         "850471"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wkn);
        StartWith(content).Select(shell::id::kList, c.line).Menu(204);
        host_.ExpectDialog("EPANALYSE")
            .Press(reports::PositionAnalysisDialog::kPriceHistory)
            .Press(1);
        host_.ExpectDialog("KURSVERL")
            .Check([&](Window& w) {
                EXPECT_EQ(w.Lines(PriceHistoryDialog::kChart), c.lines);
                EXPECT_EQ(w.ChartOf(PriceHistoryDialog::kChart).currency,
                          c.line == 1 ? "%" : "US$");
                const PerformanceFigures f = Expected(Day("02.01.26"), Day("16.12.26"), c.wkn);
                EXPECT_EQ(w.Text(PriceHistoryDialog::kReturn), Percent(f.ttwror));
                EXPECT_EQ(w.Text(PriceHistoryDialog::kIrr), f.irr ? Percent(*f.irr) : "—");
            })
            .Press(1);
        RunIt();
    }
}

// Without an archived price: the purchase and today's price. Bought today:
// one day has no IRR.
TEST_F(PerformanceWindowTest, APositionWithoutArchivedPrices) {
    Price("723610", "30.06.26", 120);
    FillArchive();
    StartWith(Holding({Bought("BASF", "515100", 20, 50, "01.03.26", 45),
                       Bought("Bayer", "575200", 5, 40, "16.12.26", 41)}))
        .Select(shell::id::kList, 0)
        .Press(27);
    host_.ExpectDialog("EPANALYSE")
        .Press(reports::PositionAnalysisDialog::kPriceHistory)
        .Press(reports::PositionAnalysisDialog::kNext)
        .Press(reports::PositionAnalysisDialog::kPriceHistory)
        .Press(1);
    host_.ExpectDialog("KURSVERL")
        .Check([](Window& w) {
            EXPECT_EQ(w.Lines(PriceHistoryDialog::kChart)[0],
                      "Kurs;01.03.26;16.12.26;2;45.00;50.00;45.00");
            EXPECT_EQ(w.Text(PriceHistoryDialog::kReturn), "-10.00 %");
        })
        .Press(1);
    host_.ExpectDialog("KURSVERL")
        .Check([](Window& w) {
            EXPECT_EQ(w.Lines(PriceHistoryDialog::kChart)[0],
                      "Kurs;16.12.26;16.12.26;1;41.00;41.00;41.00");
            EXPECT_EQ(w.Text(PriceHistoryDialog::kReturnLabel), "TTWROR seit 16.12.26");
            EXPECT_EQ(w.Text(PriceHistoryDialog::kIrr), "—");
        })
        .Press(1);
    RunIt();
}

// The same refusal from the analysis, under its own caption; the analysis stays open.
TEST_F(PerformanceWindowTest, TheAnalysisReportsAnArchiveThatCannotBeRead) {
    StartWith(ThreeRecords()).Press(27);
    host_.ExpectDialog("EPANALYSE")
        .Press(reports::PositionAnalysisDialog::kPriceHistory)
        .Check(Shows(reports::PositionAnalysisDialog::kIdentity,
                     "      20 Stk BASF gekauft am 01.03.26 / Währung: Deutsche Mark"))
        .Press(1);
    host_.ExpectMessage(Stop("Das Kursarchiv kann nicht gelesen werden: die Datei " +
                                 ArchivePath() + " gibt es noch nicht",
                             "Kursverlauf"));
    RunIt();
}

// KURSVERL saves and prints its chart as the other chart windows do.
TEST_F(PerformanceWindowTest, ThePriceHistoryIsSavedAndPrinted) {
    ArchiveThreeRecords();
    StartWith(ThreeRecords()).Press(27);
    host_.ExpectDialog("EPANALYSE").Press(reports::PositionAnalysisDialog::kPriceHistory).Press(1);
    host_.ExpectDialog("KURSVERL")
        .Press(PriceHistoryDialog::kSavePicture)
        .Press(PriceHistoryDialog::kPrint)
        .Press(1);
    host_.ExpectSaveFile("Als Bild speichern", dir_.File("basf.svg"));
    host_.ExpectPrintDialog(1, platform::PrintChoice{});
    RunIt();
    EXPECT_EQ(host_.FileProposals().at(0), "Kursverlauf.png");
    EXPECT_TRUE(Contents(dir_.File("basf.svg")).starts_with("svg 1200x800\nKurs;30.06.26;"));
    ASSERT_EQ(host_.Documents().size(), 1u);
    const platform::RecordedDocument& d = *host_.Documents()[0].document;
    EXPECT_EQ(d.title, "BASF");
    EXPECT_EQ(d.orientation, platform::PageOrientation::Landscape);
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(d.pages[0].pictures.size(), 1u);
}

}  // namespace
}  // namespace falbrix::testing
