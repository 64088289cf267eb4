// The chart data against the figures the lists and the totals use, on a
// portfolio of every kind in two currencies; the orders, the notices and the
// part "Übrige".
#include "reports/chart_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "arithmetic/position_figures.h"
#include "arithmetic/totals.h"
#include "small_portfolio.h"

namespace falbrix {
namespace {

using platform::Chart;
using platform::ChartPart;
using reports::ChartChoice;
using testing::Purchase;

// Builds charts from portfolios in memory and compares them with figures reached another way: the
// terms of the single positions, the stored totals, the gains of the list or the records' own
// prices. The fixture extends the small portfolio until each kind is held, and its ChartOf values
// the positions with the header as it stands at that moment. Pies and gains fill the parts of a
// chart, price ranges its ranges; a liquidity above 0 is the last part of a pie and has to be set
// apart before the rest is compared with market values. The tests without the fixture build their
// own portfolios for the limits: empty, worthless, and more than 40 positions.
constexpr ChartChoice kPies[] = {ChartChoice::ByPosition, ChartChoice::ByKind,
                                 ChartChoice::ByCurrency};
constexpr ChartChoice kAll[] = {ChartChoice::ByPosition, ChartChoice::ByKind,
                                ChartChoice::ByCurrency, ChartChoice::Gains,
                                ChartChoice::PriceRanges};

// Keeps the chart's order, so comparing the result checks the order along with the names.
std::vector<std::string> Labels(const Chart& chart) {
    std::vector<std::string> labels;
    for (const ChartPart& p : chart.parts) labels.push_back(p.label);
    return labels;
}

// Every value and every share a pie would show is a number.
void ExpectFinite(const Chart& chart) {
    // The shares are checked besides the values, because a total of 0 could spoil a share although
    // each value is a proper number.
    const double total = platform::TotalOf(chart);
    for (const ChartPart& p : chart.parts) {
        EXPECT_TRUE(std::isfinite(p.value)) << p.label;
        EXPECT_TRUE(std::isfinite(platform::ShareOf(p.value, total))) << p.label;
    }
}

class ChartDataTest : public ::testing::Test {
  protected:
    // currencies_ is used here to build content_, which works because it is declared above
    // content_ and so constructed first. Moving the members would read it before it exists.
    ChartDataTest() : content_(testing::SmallPortfolio(currencies_)) {
        // An option in US-Dollar, so that every kind is held; with a low,
        // a high and a stop, but no target.
        Position option = testing::Held({.title = "Call Bayer",
                                         .kind = kOption,
                                         .nominal = 50,
                                         .price = 12.5,
                                         .rate = 1.6135,
                                         .fees = 8.0,
                                         .currency = 1});
        // Below the purchase price of 12.5, so that the chart of gains has a loss to show.
        option.SetCurrentPrice(9.75);
        option.SetLowPrice(8.0);
        option.SetHighPrice(14.0);
        option.SetStopPrice(7.5);
        testing::Add(content_.portfolio.positions, option);
    }

    PositionList& positions() { return content_.portfolio.positions; }
    PortfolioHeader& header() { return content_.portfolio.header; }
    // Makes a new Valuation for each chart, so a call after RecomputeTotals starts from the
    // recomputed header.
    Chart ChartOf(ChartChoice choice) {
        const Valuation valuation(currencies_, header());
        return reports::ChartOf(choice, positions(), valuation);
    }
    // MarketValueTermOf of each position, in list order.
    std::vector<std::pair<const Position*, double>> Terms() {
        const Valuation valuation(currencies_, header());
        // Holds pointers and not copies, so the result may be used only as long as the list stays
        // unchanged.
        std::vector<std::pair<const Position*, double>> terms;
        for (const Position& p : positions().Items())
            terms.emplace_back(&p, MarketValueTermOf(p, valuation).Sum());
        return terms;
    }

    // Stands first so that the day is already fixed while the portfolio below is being built.
    testing::Today today_{20, 9, 1993};
    const CurrencyTable currencies_ = CurrencyTable::Defaults();
    PortfolioFileContent content_;
};

TEST_F(ChartDataTest, EveryPieAddsUpToTheMarketValueThatTheTotalsStore) {
    // Has to run before the comparison, since it stores the market value that the pies are held
    // against.
    RecomputeTotals(content_.portfolio, currencies_);
    // With a liquidity of 0 or less the pies would have no such part, and the checks of the last
    // part below would look at a position or a group.
    ASSERT_GT(header().Liquidity(), 0.0);
    for (ChartChoice choice : kPies) {
        Chart chart = ChartOf(choice);
        SCOPED_TRACE(chart.title);
        EXPECT_TRUE(chart.notice.empty());
        EXPECT_EQ(chart.currency, "DM");
        ASSERT_FALSE(chart.parts.empty());
        EXPECT_EQ(chart.parts.back().label, "Liquidität");
        EXPECT_EQ(chart.parts.back().value, header().Liquidity());
        // The liquidity is not in the market value, so it goes before the sum is taken.
        chart.parts.pop_back();
        // A tolerance, because each pie adds the same amounts in another grouping and rounding may
        // differ.
        EXPECT_NEAR(platform::TotalOf(chart), header().MarketValue(), 1e-6);
        ExpectFinite(chart);
    }
}

TEST_F(ChartDataTest, ByPositionHasEachPositionsTermInListOrder) {
    const Chart chart = ChartOf(ChartChoice::ByPosition);
    const auto terms = Terms();
    // One part more than there are positions: the liquidity at the end.
    ASSERT_EQ(chart.parts.size(), terms.size() + 1);
    for (std::size_t i = 0; i < terms.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chart.parts[i].label, terms[i].first->Title());
        // Exact equality is right here: a part is a single term, with no summing that could round.
        EXPECT_EQ(chart.parts[i].value, terms[i].second);
    }
}

TEST_F(ChartDataTest, ByKindAndByCurrencySumTheTermsInTheirFixedOrder) {
    std::map<std::string, double> kinds, currencies;
    // Indexed by Kind(), so the entries have to stay in the order of the kind values.
    static const char* kKindNames[] = {"Aktien", "Optionen", "Renten", "Nullkupon"};
    for (const auto& [p, term] : Terms()) {
        kinds[kKindNames[p->Kind()]] += term;
        currencies[currencies_.Name(p->CurrencyIndex())] += term;
    }
    const struct {
        ChartChoice choice;
        std::vector<std::string> order;
        // A reference to the map filled above, which also lets the const case use operator[]
        // below.
        std::map<std::string, double>& sums;
    } cases[] = {
        {ChartChoice::ByKind, {"Aktien", "Optionen", "Renten", "Nullkupon", "Liquidität"}, kinds},
        {ChartChoice::ByCurrency, {"Deutsche Mark", "US-Dollar", "Liquidität"}, currencies},
    };
    for (const auto& c : cases) {
        const Chart chart = ChartOf(c.choice);
        SCOPED_TRACE(chart.title);
        EXPECT_EQ(Labels(chart), c.order);
        // Stops before the last part, the liquidity, for which the maps hold no sum.
        for (std::size_t i = 0; i + 1 < chart.parts.size(); ++i)
            EXPECT_NEAR(chart.parts[i].value, c.sums[chart.parts[i].label], 1e-9)
                << chart.parts[i].label;
    }
}

TEST_F(ChartDataTest, AKindWithoutPositionsIsLeftOut) {
    // This is the one option in the portfolio. Without it the kind has to vanish from the chart
    // instead of staying as a part of 0.
    Position p = testing::CursorOn(positions(), "Call Bayer");
    ASSERT_TRUE(positions().Take(p));
    EXPECT_EQ(Labels(ChartOf(ChartChoice::ByKind)),
              (std::vector<std::string>{"Aktien", "Renten", "Nullkupon", "Liquidität"}));
}

TEST_F(ChartDataTest, GainsAreTheListsGainsBestFirst) {
    const Valuation valuation(currencies_, header());
    std::map<std::string, double> gains;
    // Keyed by title, so the titles have to differ; two equal ones would leave fewer gains than
    // parts and fail the size check below.
    for (const Position& p : positions().Items()) gains[p.Title()] = FiguresOf(p, valuation).gain;
    const Chart chart = ChartOf(ChartChoice::Gains);
    EXPECT_EQ(chart.kind, platform::ChartKind::Bars);
    ASSERT_EQ(chart.parts.size(), gains.size());
    bool lossSeen = false;
    for (std::size_t i = 0; i < chart.parts.size(); ++i) {
        SCOPED_TRACE(chart.parts[i].label);
        EXPECT_EQ(chart.parts[i].value, gains.at(chart.parts[i].label));
        if (i > 0) {
            // Equal gains may stand side by side, hence not strictly greater.
            EXPECT_GE(chart.parts[i - 1].value, chart.parts[i].value);
        }
        lossSeen = lossSeen || chart.parts[i].value < 0;
    }
    EXPECT_TRUE(lossSeen);  // the option lost: both colours are in the chart
}

TEST_F(ChartDataTest, PriceRangesAreTheRecordsPricesInListOrder) {
    const Chart chart = ChartOf(ChartChoice::PriceRanges);
    // Checked before the loop, which takes the ranges by index in step with the positions.
    ASSERT_EQ(chart.ranges.size(), static_cast<std::size_t>(positions().Count()));
    std::size_t i = 0;
    for (const Position& p : positions().Items()) {
        const platform::PriceRange& r = chart.ranges[i++];
        SCOPED_TRACE(p.Title());
        EXPECT_EQ(r.label, p.Title());
        EXPECT_EQ(r.low, p.LowPrice());
        EXPECT_EQ(r.high, p.HighPrice());
        EXPECT_EQ(r.purchase, p.PurchasePrice());
        EXPECT_EQ(r.current, p.CurrentPrice());
        EXPECT_EQ(r.stop, p.StopPrice());
        EXPECT_EQ(r.target, p.TargetPrice());
    }
    const auto lines = platform::ChartLines(chart);
    // The order of the fields is low, high, purchase, current, stop, target. The option has no
    // target, which is printed as 0.00 and not left blank.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Call Bayer;8.00;14.00;12.50;9.75;7.50;0.00"),
              lines.end());
}

TEST(ChartData, AnEmptyPortfolioHasOnlyItsNotice) {
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content;
    // Money alone makes no chart: even with a liquidity of 5000 the pies stay empty and carry the
    // notice.
    content.portfolio.header.SetLiquidity(5000);
    const Valuation valuation(currencies, content.portfolio.header);
    for (ChartChoice choice : kAll) {
        const Chart chart = reports::ChartOf(choice, content.portfolio.positions, valuation);
        SCOPED_TRACE(chart.title);
        EXPECT_EQ(chart.notice, reports::kNoPositionsNotice);
        EXPECT_TRUE(chart.parts.empty());
        EXPECT_TRUE(chart.ranges.empty());
    }
}

// Every position lost: the gains are drawn, least loss first. A pie is the
// positions and a liquidity above 0; one whose parts add up to nothing
// above 0 is not drawn, and an overdraft is no part of it.
TEST(ChartData, AllLossesAndATotalNotAboveZero) {
    testing::Today today(20, 9, 1993);
    const CurrencyTable currencies = CurrencyTable::Defaults();
    const struct {
        const char* name;
        double price;  // two positions of 10 pieces bought at 100
        double liquidity;
        // Tells whether the parts add up to more than 0. Worthless positions leave just the
        // liquidity to decide, and 0.01 is enough. At a price of 20 each position is worth 200
        // before fees; the -1000 is not subtracted, so the pie is drawn although positions and
        // overdraft together are below 0.
        bool pieDrawn;
    } cases[] = {
        {"worthless, overdrawn", 0.0, -1000, false},
        {"worthless, no liquidity", 0.0, 0, false},
        {"worthless, some liquidity", 0.0, 0.01, true},
        {"worth less than the overdraft", 20.0, -1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortfolioFileContent content;
        PortfolioHeader& h = content.portfolio.header;
        // Replaces the whole header, so the liquidity has to be set after it.
        h = PortfolioHeader::Defaults();
        h.SetLiquidity(c.liquidity);
        // B loses a little more, at its fees.
        for (const double fees : {0.0, 5.0}) {
            Position p = testing::Held({.title = fees == 0 ? "Verlierer A" : "Verlierer B",
                                        .nominal = 10,
                                        .price = 100,
                                        .fees = fees});
            p.SetCurrentPrice(c.price);
            testing::Add(content.portfolio.positions, p);
        }
        const Valuation valuation(currencies, h);
        for (ChartChoice choice : kPies) {
            const Chart chart = reports::ChartOf(choice, content.portfolio.positions, valuation);
            SCOPED_TRACE(chart.title);
            // The notice does not empty the chart: its parts are still there, which the next check
            // relies on when it takes the last one.
            EXPECT_EQ(chart.notice, c.pieDrawn ? "" : reports::kNoPositiveValueNotice);
            // Compares two truths: the liquidity is the last part exactly when it is above 0,
            // whether or not the pie is drawn.
            EXPECT_EQ(chart.parts.back().label == "Liquidität", c.liquidity > 0);
            ExpectFinite(chart);
        }
        const Chart gains =
            reports::ChartOf(ChartChoice::Gains, content.portfolio.positions, valuation);
        EXPECT_TRUE(gains.notice.empty());
        // Both positions have the same prices, so the fees of 5 alone put B behind A.
        EXPECT_EQ(Labels(gains), (std::vector<std::string>{"Verlierer A", "Verlierer B"}));
        for (const ChartPart& p : gains.parts) EXPECT_LT(p.value, 0.0);
    }
}

// Beyond 40 positions, the 39 largest keep their list order and the rest
// is one part "Übrige"; at 40 every position is a part.
TEST(ChartData, BeyondFortyPositionsTheRestIsOnePart) {
    testing::Today today(20, 9, 1993);
    const CurrencyTable currencies = CurrencyTable::Defaults();
    // The limit itself, the first count beyond it, and one that leaves several positions for the
    // rest.
    for (const int count : {40, 41, 45}) {
        SCOPED_TRACE(count);
        PortfolioFileContent content;
        // Values 10 x price: position i worth (i % 7 + 1) x 100, so that
        // equal values meet at the cut; the earlier one is kept.
        std::vector<double> values;
        for (int i = 0; i < count; ++i) {
            const std::string title = (i < 10 ? "Posten 0" : "Posten ") + std::to_string(i);
            // Seven prices from 10 to 70 in turn. With 41 positions, six are worth 100 (0, 7, 14,
            // 21, 28, 35); the last two of them, 28 and 35, do not fit into the 39 and make a rest
            // of 200. With 45 there are seven such, and just position 0 is kept, for a rest of
            // 600.
            const double price = (i % 7 + 1) * 10.0;
            Position p = testing::Held({.title = title, .nominal = 10, .price = price});
            testing::Add(content.portfolio.positions, p);
        }
        // This header has no liquidity above 0, so the counts below contain no part for it.
        const Valuation valuation(currencies, content.portfolio.header);
        std::vector<std::pair<std::string, double>> all;
        for (const Position& p : content.portfolio.positions.Items())
            all.emplace_back(p.Title(), MarketValueTermOf(p, valuation).Sum());
        const Chart chart = reports::StructureByPosition(content.portfolio.positions, valuation);
        if (count <= 40) {
            EXPECT_EQ(chart.parts.size(), all.size());
            continue;
        }
        // 39 positions and the rest; an ASSERT, as the checks below read the last part.
        ASSERT_EQ(chart.parts.size(), 40u);
        EXPECT_EQ(chart.parts.back().label, "Übrige");
        // The kept ones: the 39 largest, the earlier among equals.
        auto ranked = all;
        // Has to be stable: among equal values at the cut a plain sort might move a later position
        // ahead, and the expected set would differ from the chart's.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        std::set<std::string> kept;
        double rest = 0;
        for (std::size_t i = 0; i < ranked.size(); ++i)
            if (i < 39)
                kept.insert(ranked[i].first);
            else
                rest += ranked[i].second;
        std::vector<std::string> expected;
        // Goes through the unsorted list again, since the chart shows the kept positions in list
        // order and not by size.
        for (const auto& [title, value] : all)
            if (kept.count(title)) expected.push_back(title);
        expected.push_back("Übrige");
        EXPECT_EQ(Labels(chart), expected);
        EXPECT_NEAR(chart.parts.back().value, rest, 1e-9);
        // Merging must not lose or double a value: the total is still that of the single
        // positions.
        EXPECT_NEAR(platform::TotalOf(chart),
                    std::accumulate(all.begin(), all.end(), 0.0,
                                    [](double s, const auto& a) { return s + a.second; }),
                    1e-9);
    }
}

TEST(ChartData, TheCommandLineNamesTheFiveCharts) {
    const std::pair<const char*, ChartChoice> names[] = {{"posten", ChartChoice::ByPosition},
                                                         {"gattung", ChartChoice::ByKind},
                                                         {"waehrung", ChartChoice::ByCurrency},
                                                         {"gewinn", ChartChoice::Gains},
                                                         {"spanne", ChartChoice::PriceRanges}};
    for (const auto& [name, choice] : names) EXPECT_EQ(reports::ChartChoiceNamed(name), choice);
    // The names are matched with their case, and an unknown one gives no chart instead of a
    // default.
    EXPECT_EQ(reports::ChartChoiceNamed("Posten"), std::nullopt);
    EXPECT_EQ(reports::ChartChoiceNamed(""), std::nullopt);
}

}  // namespace
}  // namespace falbrix
