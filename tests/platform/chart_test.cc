// The chart as text (the lines of scripts and of falbrix-cli), shares that
// never divide by zero, the percent axis of the price ranges and the
// axis, the pages and picture heights of many rows.
#include "platform/chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/scripted_host.h"
#include "platform/window.h"

namespace falbrix::platform {
namespace {

TEST(Chart, LinesHaveTwoDecimalsAndADecimalPoint) {
    Chart pie;
    pie.parts = {{"Coca-Cola", 4272.026}, {"Übrige", -0.004}, {"Liquidität", 1e6 / 3}};
    EXPECT_EQ(ChartLines(pie), (std::vector<std::string>{"Coca-Cola;4272.03", "Übrige;0.00",
                                                         "Liquidität;333333.33"}));
    Chart ranges;
    ranges.kind = ChartKind::Ranges;
    ranges.parts = {{"ignored", 1}};
    ranges.ranges = {{"BASF", 109.93, 127, 131.35, 109.926, 0, 153.394}};
    EXPECT_EQ(ChartLines(ranges),
              (std::vector<std::string>{"BASF;109.93;127.00;131.35;109.93;0.00;153.39"}));
    // A value that is no number is never written as "nan" or "inf".
    Chart broken;
    broken.parts = {{"x", std::numeric_limits<double>::quiet_NaN()},
                    {"y", std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(ChartLines(broken), (std::vector<std::string>{"x;0.00", "y;0.00"}));
}

TEST(Chart, SharesOfATotalNotAboveZeroAreZero) {
    const struct {
        double part, total, share;
    } cases[] = {
        {25, 200, 12.5}, {0, 200, 0},   {-50, 200, -25},
        {10, 0, 0},      {10, -100, 0}, {10, std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.part) + " of " + std::to_string(c.total));
        EXPECT_DOUBLE_EQ(ShareOf(c.part, c.total), c.share);
    }
}

TEST(Chart, RangesArePercentOfThePurchasePrice) {
    const auto p = PercentsOf({"BASF", 100, 150, 125, 137.5, 0, 250});
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->low, 80);
    EXPECT_DOUBLE_EQ(p->high, 120);
    EXPECT_DOUBLE_EQ(p->current, 110);
    EXPECT_FALSE(p->stop);  // 0: not set, no mark
    ASSERT_TRUE(p->target);
    EXPECT_DOUBLE_EQ(*p->target, 200);
    const auto stop = PercentsOf({"x", 0, 0, 50, 50, 40, 0});
    ASSERT_TRUE(stop && stop->stop);
    EXPECT_DOUBLE_EQ(*stop->stop, 80);
    EXPECT_FALSE(stop->target);
    // Without a purchase price the row has no place on the axis.
    for (double purchase : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(PercentsOf({"x", 1, 2, purchase, 1, 0, 0})) << purchase;
}

// Ticks at 1, 2 or 5 times a power of ten around every value, no more than
// asked for, without decimals where every tick is whole.
TEST(Chart, TheAxisHasFewRoundTicks) {
    const struct {
        AxisSpan span;
        int mostTicks;
        double low, high, step;
        int decimals;
    } cases[] = {
        {{-3115.5, 910}, 8, -4000, 1000, 1000, 0},
        {{-3115.5, 910}, 20, -3500, 1000, 500, 0},
        {{0, 2500}, 6, 0, 2500, 500, 0},
        {{0, 0.37}, 5, 0, 0.4, 0.1, 1},
        {{-0.004, 0}, 3, -0.004, 0, 0.002, 3},
        {{40, 241}, 12, 40, 260, 20, 0},
        {{5, 5}, 4, 5, 6, 0.5, 1},  // one value: an axis of 1 above it
        {{0, 32767000}, 2, 0, 50000000, 50000000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.span.low) + ".." + std::to_string(c.span.high));
        const AxisScale s = NiceScale(c.span, c.mostTicks);
        EXPECT_DOUBLE_EQ(s.low, c.low);
        EXPECT_DOUBLE_EQ(s.high, c.high);
        EXPECT_DOUBLE_EQ(s.step, c.step);
        EXPECT_EQ(s.decimals, c.decimals);
        EXPECT_LE(s.ticks, c.mostTicks);
        EXPECT_NEAR((s.ticks - 1) * s.step, s.high - s.low, 1e-9 * s.step);
    }
}

Chart GainsOf(int rows) {
    Chart c;
    c.kind = ChartKind::Bars;
    c.title = "Gewinn/Verlust je Posten";
    for (int i = 0; i < rows; ++i) c.parts.push_back({"P" + std::to_string(i), 100.0 - 10 * i});
    return c;
}

// A picture and a print of many rows hold every one: the picture grows in
// height, the print goes on over pages that share the whole chart's axis.
TEST(Chart, ManyRowsMakeAHigherPictureOrMorePages) {
    EXPECT_EQ(PictureHeight(GainsOf(3), 800), 800);
    EXPECT_EQ(PictureHeight(GainsOf(RowsFitting(800)), 800), 800);
    EXPECT_EQ(PictureHeight(GainsOf(41), 800), kChartFramePixels + 41 * kChartRowPixels);
    EXPECT_GE(RowsFitting(PictureHeight(GainsOf(41), 800)), 41);
    EXPECT_EQ(PictureHeight(GainsOf(41), 2000), 2000);
    Chart pie = GainsOf(41);
    pie.kind = ChartKind::Pie;
    EXPECT_EQ(PictureHeight(pie, 800), 800);

    const Chart gains = GainsOf(41);
    const std::vector<Chart> pages = ChartPages(gains, 15);
    ASSERT_EQ(pages.size(), 3u);
    std::vector<ChartPart> again;
    for (const Chart& page : pages) {
        EXPECT_EQ(page.title, gains.title);
        EXPECT_EQ(page.axis, (AxisSpan{-300, 100}));  // the worst loss is on the last page
        EXPECT_EQ(SpanOf(page), (AxisSpan{-300, 100}));
        again.insert(again.end(), page.parts.begin(), page.parts.end());
    }
    EXPECT_EQ(pages[2].parts.size(), 11u);
    EXPECT_EQ(again, gains.parts);
    EXPECT_EQ(ChartPages(gains, 41), std::vector<Chart>{gains});
    EXPECT_EQ(ChartPages(pie, 15), std::vector<Chart>{pie});
}

// The chart control keeps the chart and lists its data as its lines, which
// the play host shows.
TEST(Chart, TheControlListsItsData) {
    DialogTemplate t;
    t.name = "CHARTTEST";
    t.width = 100;
    t.height = 100;
    ControlTemplate c;
    c.id = 10;
    c.kind = ControlKind::Chart;
    t.controls.push_back(c);
    RegisterTemplate(t);
    ASSERT_TRUE(ParseDialogTemplate(
        R"({"name": "X", "width": 1, "height": 1, "controls": [{"id": 5, "kind": "chart"}]})",
        nullptr));

    ScriptedHost host([](const std::string& failure) { ADD_FAILURE() << failure; });
    Window window(host, "CHARTTEST");
    Chart chart;
    chart.title = "Depotstruktur nach Gattung";
    chart.parts = {{"Aktien", 1500}, {"Liquidität", 500.5}};
    window.SetChart(10, chart);
    EXPECT_EQ(window.ChartOf(10), chart);
    EXPECT_EQ(window.Lines(10), (std::vector<std::string>{"Aktien;1500.00", "Liquidität;500.50"}));
}

}  // namespace
}  // namespace falbrix::platform
