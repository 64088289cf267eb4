// The chart as text (the lines of scripts and of falbrix-cli), shares that
// never divide by zero, the percent axis of the price ranges and the
// shortened labels.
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

TEST(Chart, LongLabelsEndInAnEllipsis) {
    const struct {
        const char* label;
        std::size_t characters;
        const char* shown;
    } cases[] = {
        {"Siemens", 7, "Siemens"},
        {"Siemens Stammaktien", 8, "Siemens…"},
        {"Müller Öl & Gas AG", 6, "Mülle…"},  // counted in characters, not bytes
        {"Ölwerke", 1, "…"},
        {"Ölwerke", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortLabel(c.label, c.characters), c.shown) << c.label;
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
