#include "arithmetic/performance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "arithmetic/bookings.h"
#include "arithmetic/euro.h"
#include "data/dates.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::Held;
using testing::Purchase;

int Day(const char* date) {
    const std::optional<int> day = DayOfDateText(date);
    if (!day) ADD_FAILURE() << "no date: " << date;
    return day.value_or(0);
}

// Amounts to the cent, fractions to 1e-9 (relative beyond 1).
void ExpectAmount(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, 0.005) << what;
}
void ExpectFraction(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

Position Share(const char* wkn, Purchase in) {
    Position p = Held(in);
    p.SetSecurityNo(wkn);
    return p;
}

// The sold record of all or part of p, as the sale dialog fills it in.
Position SaleOf(const Position& p, double nominal, double price, double fees, const char* date) {
    Position s = p;
    s.SetNominal(nominal);
    s.SetCurrentPrice(price);
    s.SetCurrentRate(p.PurchaseRate());
    s.SetSaleFees(fees);
    s.SetCurrentDate(date);
    return s;
}

// A portfolio in a home currency with its table and its archive.
struct Depot {
    explicit Depot(const char* trade = "EUR", const char* todayDate = "01.01.21")
        : table(CurrencyTable::Defaults()), today(Day(todayDate)) {
        content.portfolio.header.SetTradeCurrency(trade);
        if (std::string(trade) == "EUR") MatchTableToHome(table, trade);
        if (std::string(trade) == "SFR") ArrangeForTradeCurrency(table, trade);
    }

    void Open(const Position& p) { testing::Add(content.portfolio.positions, p); }
    void Sold(const Position& s) { testing::Add(content.transactions, s); }
    // Books the sale of `nominal` of the position with that WKN, as the sale dialog does.
    void Sell(const char* wkn, double nominal, double price, const char* date) {
        PositionList& list = content.portfolio.positions;
        Position p;
        for (bool more = list.First(p); more && p.SecurityNo() != wkn; more = list.Next(p)) {
        }
        Position s = SaleOf(p, nominal, price, 0, date);
        ASSERT_TRUE(BookSale(s, p, content, table));
    }
    Position& At(const char* wkn) {
        PositionList& list = content.portfolio.positions;
        for (int i = 0; i < list.Count(); ++i)
            if (list.At(i).SecurityNo() == wkn) return list.MutableAt(i);
        ADD_FAILURE() << "no position " << wkn;
        return list.MutableAt(0);
    }

    int Currency(const char* code) {
        for (std::size_t i = 0; i < history.currencies.size(); ++i)
            if (history.currencies[i] == code) return static_cast<int>(i);
        history.currencies.push_back(code);
        return static_cast<int>(history.currencies.size()) - 1;
    }
    void Price(const char* wkn, const char* date, double price, const char* currency = nullptr) {
        history.prices[wkn].push_back({Day(date), price, currency ? Currency(currency) : -1});
    }
    void Rate(const char* iso, const char* date, double unitsPerEuro) {
        history.rates[iso].push_back({Day(date), unitsPerEuro});
    }
    void Booking(const char* wkn, const char* date, DatedBookingKind kind, double amount) {
        history.bookings.push_back({wkn, Day(date), kind, amount});
    }

    PerformanceSeries Series(const char* from, const char* to,
                             std::optional<std::string> wkn = std::nullopt) const {
        return PerformanceSeriesOf({content, table, history, today}, {Day(from), Day(to), wkn});
    }

    PortfolioFileContent content;
    CurrencyTable table;
    MarketHistory history;
    int today;
};

const PerformanceDay& On(const PerformanceSeries& series, const char* date) {
    static const PerformanceDay kNone;
    const int day = Day(date);
    for (const PerformanceDay& d : series.days)
        if (d.day == day) return d;
    ADD_FAILURE() << "no day " << date << " in the series";
    return kNone;
}

// 10 @ 100 on 01.01.18, closing at 110 on 31.12.18; 10 more bought @ 110 on
// 01.01.19, both closing at 121 on 31.12.19.
Depot RisingWithDeposit() {
    Depot d;
    d.Open(Share("A", {.nominal = 10, .price = 100, .date = "01.01.18"}));
    d.Open(Share("A", {.nominal = 10, .price = 110, .date = "01.01.19"}));
    d.Price("A", "31.12.18", 110);
    d.Price("A", "31.12.19", 121);
    return d;
}

// 10 @ 100 on 01.01.18, 90 on 01.07.18, all sold @ 80 with 10 fees on 01.01.19.
Depot SaleAtALoss() {
    Depot d;
    const Position p = Share("B", {.nominal = 10, .price = 100, .date = "01.01.18"});
    d.Sold(SaleOf(p, 10, 80, 10, "01.01.19"));
    d.Price("B", "01.07.18", 90);
    return d;
}

// 10 @ 100 on 01.01.18, a dividend of 50 on 01.01.19, no price archived.
Depot Dividend() {
    Depot d;
    Position p = Share("C", {.nominal = 10, .price = 100, .date = "01.01.18"});
    p.SetIncome(50);
    d.Open(p);
    d.Booking("C", "01.01.19", DatedBookingKind::kIncome, 50);
    return d;
}

// A 6 % bond of 10000 nominal @ 100 % on 01.01.18; on 01.01.19 its coupon of
// 600 and a price of 99 %. Its accrued interest stays out of its value.
Depot BondWithCoupon() {
    Depot d;
    Position p = Share("D", {.kind = kBond,
                             .nominal = 10000,
                             .price = 100,
                             .date = "01.01.18",
                             .interestRate = 6,
                             .interestDate = "01.01.18"});
    p.SetIncome(600);
    p.SetAccruedInterest(250);
    d.Open(p);
    d.Booking("D", "01.01.19", DatedBookingKind::kIncome, 600);
    d.Price("D", "01.01.19", 99, "%");
    return d;
}

// 10 US shares @ 100 USD on 01.01.18 at 0.80 EUR per USD; the archive's rate
// moves to 1.00 on 01.07.18; today, 01.01.19, the current price is 110 and
// the table's rate 0.90.
Depot ForeignShare() {
    Depot d("EUR", "01.01.19");
    d.table.SetRate(1, 0.9);
    Position p =
        Share("E", {.nominal = 10, .price = 100, .rate = 0.8, .date = "01.01.18", .currency = 1});
    p.SetCurrentPrice(110);
    d.Open(p);
    d.Rate("USD", "01.01.18", 1.25);
    d.Rate("USD", "01.07.18", 1.0);
    return d;
}

// 10 @ 100 on 01.01.18, worth 200 the next day.
Depot DoubledOvernight() {
    Depot d;
    d.Open(Share("F", {.nominal = 10, .price = 100, .date = "01.01.18"}));
    d.Price("F", "02.01.18", 200);
    return d;
}

TEST(Performance, WorkedExamples) {
    struct Case {
        const char* name;
        Depot (*make)();
        const char* from;
        const char* to;
        double startValue;
        double endValue;
        double gain;
        double ttwror;
        double ttwrorPerYear;
        std::optional<double> irr;
        double maxDrawdown;
    };
    const Case cases[] = {
        // Index 1000/1000, 1100/1000 on 31.12.18, (2200)/(1100 + 1100) on the
        // deposit day, 2420/2200 on 31.12.19: 1.1 x 1.1 = 1.21 over 731 days,
        // 1.21^(365/731) - 1. IRR: -1000 - 1100/(1+r) + 2420/(1+r)^2 = 0 at
        // r = 0.1. Gain 2420 - 2100.
        {"a deposit in the middle of a rising period", RisingWithDeposit, "01.01.18", "01.01.20", 0,
         2420, 320, 0.21, 0.09985658773828732, 0.1, 0},
        // The 31 days before the purchase have nothing invested and count as
        // 0 %: the index is that of the deposit, 1.21, over 762 days; every
        // flow 31 days later leaves the IRR at 0.1.
        {"a period that starts before the first purchase", RisingWithDeposit, "01.12.17",
         "01.01.20", 0, 2420, 320, 0.21, 0.09560601942005231, 0.1, 0},
        // V(A-1) = 1100 from the price of 31.12.18; 2200/(1100 + 1100), then
        // 2420/2200: 1.1 over 366 days. IRR: -2200 + 2420/(1+r) = 0.
        {"a period that starts after the first purchase", RisingWithDeposit, "01.01.19", "01.01.20",
         1100, 2420, 220, 0.1, 0.09971358593414137, 0.1, 0},
        // 900/1000 on 01.07.18, then 790/900 on the sale day: 0.79; the index
        // never rises again, so the drawdown is the whole fall. IRR: 790/1000 - 1.
        {"a sale at a loss", SaleAtALoss, "01.01.18", "01.01.19", 0, 0, -210, -0.21,
         -0.20949103654625945, -0.21, 0.21},
        // (1000 + 50)/1000 on the day of the dividend, 365 days after the
        // purchase: IRR 1050/1000 - 1.
        {"a dividend", Dividend, "01.01.18", "01.01.19", 0, 1000, 50, 0.05, 0.04986003754670354,
         0.05, 0},
        // 10000 x 99 / 100 = 9900, with the coupon (9900 + 600)/10000.
        {"a bond with a coupon booked as income", BondWithCoupon, "01.01.18", "01.01.19", 0, 9900,
         500, 0.05, 0.04986003754670354, 0.05, 0},
        // V = 1000 x 0.8 = 800 at the purchase, 1000 x 1.0 from 01.07.18
        // (index 1.25), today 10 x 110 x 0.9 = 990 (index 1.25 x 0.99 =
        // 1.2375, 1 % below the peak). IRR: 990/800 - 1.
        {"a foreign share with a changing rate", ForeignShare, "01.01.18", "01.01.19", 0, 990, 190,
         0.2375, 0.23677971010316812, 0.2375, 0.01},
        // -1000 and +2000 a day later: 2^365 - 1 per year lies beyond the
        // search, which sees no change of sign.
        {"a return beyond any IRR searched", DoubledOvernight, "01.01.18", "02.01.18", 0, 2000,
         1000, 1.0, 8.669103912675328e+54, std::nullopt, 0},
        // One day: 900/1000, per year 0.9^365 - 1; no IRR on a single day.
        {"a period of one day", SaleAtALoss, "01.07.18", "01.07.18", 1000, 900, -100, -0.1, -1.0,
         std::nullopt, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Depot depot = c.make();
        const PerformanceSeries series = depot.Series(c.from, c.to);
        ASSERT_EQ(series.days.size(), static_cast<std::size_t>(Day(c.to) - Day(c.from) + 1));
        const PerformanceFigures f = PerformanceFiguresOf(series);
        EXPECT_EQ(f.from, Day(c.from));
        EXPECT_EQ(f.to, Day(c.to));
        ExpectAmount(f.startValue, c.startValue, "start value");
        ExpectAmount(f.endValue, c.endValue, "end value");
        ExpectAmount(f.gain, c.gain, "gain");
        ExpectFraction(f.ttwror, c.ttwror, "TTWROR");
        ExpectFraction(f.ttwrorPerYear, c.ttwrorPerYear, "TTWROR per year");
        ExpectFraction(f.maxDrawdown, c.maxDrawdown, "drawdown");
        ASSERT_EQ(f.irr.has_value(), c.irr.has_value());
        if (c.irr) ExpectFraction(*f.irr, *c.irr, "IRR");
        EXPECT_EQ(f.recordsLeftOut, 0);

        // The figures one by one agree with the pass that computes them all.
        EXPECT_EQ(GainOf(series), f.gain);
        EXPECT_EQ(InflowsOf(series), f.inflows);
        EXPECT_EQ(OutflowsOf(series), f.outflows);
        EXPECT_EQ(TtwrorOf(series), f.ttwror);
        EXPECT_EQ(TtwrorPerYearOf(series), f.ttwrorPerYear);
        EXPECT_EQ(MaxDrawdownOf(series), f.maxDrawdown);
        EXPECT_EQ(IrrOf(series), f.irr);
        // The invested capital ends where the start value and the flows leave it.
        ExpectAmount(series.days.back().invested, f.startValue + f.inflows - f.outflows,
                     "invested");
    }
}

TEST(Performance, DailySeriesOfADeposit) {
    const PerformanceSeries s = RisingWithDeposit().Series("30.12.18", "02.01.19");
    struct Case {
        const char* date;
        double value;
        double inflow;
        double invested;
        double index;
    };
    // V(A-1) = 1000 is invested before the first day; the index starts at 1.0.
    const Case cases[] = {
        {"30.12.18", 1000, 0, 1000, 1.0},
        {"31.12.18", 1100, 0, 1000, 1.1},
        {"01.01.19", 2200, 1100, 2100, 1.1},
        {"02.01.19", 2200, 0, 2100, 1.1},
    };
    ExpectAmount(s.startValue, 1000, "start value");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        const PerformanceDay& d = On(s, c.date);
        ExpectAmount(d.value, c.value, "value");
        ExpectAmount(d.inflow, c.inflow, "inflow");
        ExpectAmount(d.invested, c.invested, "invested");
        ExpectFraction(d.index, c.index, "index");
    }
}

// -100 now, +230 after a year, -132 after two: 0 at r = 10 % and at 20 %.
TEST(Performance, InternalRateOfReturnNeedsOneChangeOfSign) {
    const auto flows = [](std::vector<std::pair<int, double>> at) {
        std::vector<double> f(static_cast<std::size_t>(at.back().first) + 1, 0.0);
        for (const auto& [day, amount] : at) f[day] += amount;
        return f;
    };
    struct Case {
        const char* name;
        std::vector<double> flows;
        std::optional<double> irr;
    };
    const Case cases[] = {
        {"two changes of sign", flows({{0, -100}, {365, 230}, {730, -132}}), std::nullopt},
        // -100 + 230 v - 132 v^2 with one flow moved: -100 + 121 v^2 alone.
        {"one change of sign", flows({{0, -100}, {730, 121}}), 0.1},
        {"all flows of one sign", flows({{0, 100}, {365, 50}}), std::nullopt},
        {"nothing flows", flows({{0, 0}, {365, 0}}), std::nullopt},
        // -100 + 0.5/(1+r) = 0 at r = -0.995, below the search.
        {"a loss beyond the search", flows({{0, -100}, {365, 0.5}}), std::nullopt},
        {"a single day", {-100}, std::nullopt},
        // 1000 lost in a year but half of it back: -1000 + 500 (1+r)^-1 = 0.
        {"half of it back", flows({{0, -1000}, {365, 500}}), -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> irr = IrrOfFlows(c.flows);
        ASSERT_EQ(irr.has_value(), c.irr.has_value());
        if (c.irr) {
            EXPECT_NEAR(*irr, *c.irr, 1e-9);
        }
    }
}

TEST(Performance, MaxDrawdownFromThePreviousPeak) {
    struct Case {
        const char* name;
        std::vector<double> index;
        double drawdown;
    };
    const Case cases[] = {
        // Peak 1.2, trough 0.6 after it: half; the earlier fall to 0.9 is smaller.
        {"the deepest of two falls", {1.0, 1.2, 0.9, 1.1, 0.6, 1.3}, 0.5},
        // The index is 1 before the first day: a start at 0.8 is a fall of 20 %.
        {"a fall on the first day", {0.8, 0.9}, 0.2},
        {"only rising", {1.0, 1.1, 1.2}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerformanceSeries s;
        for (double index : c.index) s.days.push_back({.index = index});
        EXPECT_NEAR(MaxDrawdownOf(s), c.drawdown, 1e-12);
        EXPECT_NEAR(PerformanceFiguresOf(s).maxDrawdown, c.drawdown, 1e-12);
    }
}

void BookIncome(Depot& d, double amount) {
    BookDividend(d.At("W"), d.content.portfolio.header, amount, 1.0, 0, 0);
}

// Bookings per WKN against the records' amounts, each position bought
// 100 @ 10 on 01.01.18 and the year 2018 looked at.
TEST(Performance, BookingsCoverTheRecordedAmounts) {
    struct Flow {
        const char* date;
        double inflow;
        double outflow;
    };
    struct Case {
        const char* name;
        void (*make)(Depot&);
        std::vector<Flow> flows;
        double inflows;
        double outflows;
    };
    const Case cases[] = {
        // The sale of 40 takes 40 of the income of 100 along; the two records
        // hold 100 again, which the one booking covers: it counts once, whole.
        {"a partial sale carrying income",
         [](Depot& d) {
             BookIncome(d, 100);
             d.Booking("W", "01.06.18", DatedBookingKind::kIncome, 100);
             d.Sell("W", 40, 10, "01.09.18");
         },
         {{"01.01.18", 1000, 0}, {"01.06.18", 0, 100}, {"01.09.18", 0, 400}, {"31.12.18", 0, 0}},
         1000,
         500},
        // Income of 150, of which the archive dates 100: 50 uncovered, 60/150
        // of it (20) with the sold record's sale, 90/150 (30) at the end.
        {"income booked before the archive",
         [](Depot& d) {
             BookIncome(d, 50);
             BookIncome(d, 100);
             d.Booking("W", "01.06.18", DatedBookingKind::kIncome, 100);
             d.Sell("W", 40, 10, "01.09.18");
         },
         {{"01.06.18", 0, 100}, {"01.09.18", 0, 420}, {"31.12.18", 0, 30}},
         1000,
         550},
        // Two bookings of 100 for income of 100 recorded: each counts half.
        {"the archive dates more than the records hold",
         [](Depot& d) {
             BookIncome(d, 100);
             d.Booking("W", "01.03.18", DatedBookingKind::kIncome, 100);
             d.Booking("W", "01.06.18", DatedBookingKind::kIncome, 100);
         },
         {{"01.03.18", 0, 50}, {"01.06.18", 0, 50}, {"31.12.18", 0, 0}},
         1000,
         100},
        // Limit fees of 30, 20 of them dated: the other 10 count with the purchase.
        {"a limit fee dated and one undated",
         [](Depot& d) {
             BookLimitFee(d.At("W"), d.content.portfolio.header, 20);
             BookLimitFee(d.At("W"), d.content.portfolio.header, 10);
             d.Booking("W", "01.03.18", DatedBookingKind::kLimitFee, 20);
         },
         {{"01.01.18", 1010, 0}, {"01.03.18", 20, 0}},
         1030,
         0},
        // The sale of 40 moves 0.4 x 30 = 12 of the limit fees into the sold
        // record's purchase fees (outlay 412, on the purchase day); the open
        // position keeps 18 of the 20 dated: the booking counts 18.
        {"a partial sale moving limit fees into the purchase fees",
         [](Depot& d) {
             BookLimitFee(d.At("W"), d.content.portfolio.header, 20);
             BookLimitFee(d.At("W"), d.content.portfolio.header, 10);
             d.Booking("W", "01.03.18", DatedBookingKind::kLimitFee, 20);
             d.Sell("W", 40, 10, "01.09.18");
         },
         {{"01.01.18", 1012, 0}, {"01.03.18", 18, 0}, {"01.09.18", 0, 400}},
         1030,
         400},
        // No limit fee dated: the open position's 18 count with its
        // purchase, the sold record's share is in its outlay of 412.
        {"undated limit fees and a partial sale",
         [](Depot& d) {
             BookLimitFee(d.At("W"), d.content.portfolio.header, 30);
             d.Sell("W", 40, 10, "01.09.18");
         },
         {{"01.01.18", 1030, 0}},
         1030,
         400},
        // No record of the WKN: nothing of it to date.
        {"a booking of a WKN no record holds",
         [](Depot& d) { d.Booking("X", "01.03.18", DatedBookingKind::kIncome, 70); },
         {{"01.03.18", 0, 0}},
         1000,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Depot d;
        const testing::Today today(1, 1, 2021);
        d.Open(Share("W", {.nominal = 100, .price = 10, .date = "01.01.18"}));
        c.make(d);
        const PerformanceSeries s = d.Series("01.01.18", "31.12.18");
        for (const Flow& flow : c.flows) {
            SCOPED_TRACE(flow.date);
            const PerformanceDay& day = On(s, flow.date);
            ExpectAmount(day.inflow, flow.inflow, "inflow");
            ExpectAmount(day.outflow, flow.outflow, "outflow");
        }
        ExpectAmount(InflowsOf(s), c.inflows, "inflows");
        ExpectAmount(OutflowsOf(s), c.outflows, "outflows");
    }
}

// The value of one position, 10 @ 100 (a bond: 1000 @ 100 %), on given days:
// how its price and its rate are found in each home currency.
TEST(Performance, PricesAndRatesOfTheArchive) {
    struct Rate {
        const char* iso;
        const char* date;
        double unitsPerEuro;
    };
    struct Price {
        const char* date;
        double price;
        const char* currency;  // nullptr: the security's own
    };
    struct Value {
        const char* date;
        double value;
    };
    struct Case {
        const char* name;
        const char* trade = "EUR";
        std::int16_t row = 0;
        const char* rowCode = nullptr;  // the table's own
        double rowRate = 0;             // the table's own
        std::int16_t kind = kShare;
        const char* bought = "01.01.18";
        double purchaseRate = 1;
        double currentPrice = 0;  // the purchase price
        const char* today = "01.01.21";
        std::vector<Rate> rates = {};
        std::vector<Price> prices = {};
        std::vector<Value> values = {};
    };
    const Case cases[] = {
        // 1000 x 1.95583 / 1.1789 once the archive has a USD rate; before it the purchase rate.
        {.name = "DM home, USD through the Euro",
         .trade = "DM",
         .row = 1,
         .bought = "01.12.98",
         .purchaseRate = 1.7,
         .rates = {{"USD", "04.01.99", 1.1789}},
         .values = {{"01.12.98", 1700}, {"04.01.99", 1659.0296038680124}}},
        // 1000 x 1.95583 / 6.55957 from the purchase in 1995 on, not the
        // purchase rate; today the table's rate of FF, 0.2926.
        {.name = "DM home, FF at the fixed rates before 1999",
         .trade = "DM",
         .row = 6,
         .bought = "01.06.95",
         .purchaseRate = 0.29,
         .today = "01.01.00",
         .values = {{"01.06.95", 298.1643613834443},
                    {"31.12.99", 298.1643613834443},
                    {"01.01.00", 292.6}}},
        // 1000 / 1.95583.
        {.name = "Euro home, a DM share",
         .row = 13,
         .rowCode = "DM",
         .rowRate = 0.5,
         .bought = "01.06.98",
         .purchaseRate = 0.5,
         .values = {{"01.06.98", 511.29188119621847}}},
        // 1000 x CHF/EUR / USD/EUR, whichever of the two changed last.
        {.name = "CHF home, USD through both rates per Euro",
         .trade = "SFR",
         .row = 1,
         .bought = "01.03.18",
         .purchaseRate = 0.9,
         .rates = {{"CHF", "01.03.18", 1.15},
                   {"CHF", "01.06.18", 1.16},
                   {"USD", "01.03.18", 1.23},
                   {"USD", "01.09.18", 1.17}},
         .values = {{"01.03.18", 934.959349593496},
                    {"01.06.18", 943.089430894309},
                    {"01.09.18", 991.4529914529916}}},
        // Without CHF per Euro the USD rates do not help: the table's 1.5.
        {.name = "CHF home without archived CHF",
         .trade = "SFR",
         .row = 1,
         .rowRate = 1.5,
         .purchaseRate = 0.9,
         .rates = {{"USD", "01.01.18", 1.23}},
         .values = {{"01.01.18", 1500}, {"01.06.18", 1500}}},
        {.name = "a table row without an ISO code",
         .row = 15,
         .rowCode = "NN",
         .rowRate = 0.7,
         .purchaseRate = 0.6,
         .rates = {{"USD", "01.01.18", 1.23}},
         .values = {{"01.01.18", 700}}},
        {.name = "a currency the archive has no rates for",
         .row = 2,
         .rowRate = 0.6,
         .purchaseRate = 0.65,
         .rates = {{"USD", "01.01.18", 1.23}},
         .values = {{"01.01.18", 600}, {"01.06.18", 600}}},
        // The rate of 01.01.18 predates the purchase of 01.02.18: 0.75 until 01.03.18.
        {.name = "rates from before the purchase",
         .row = 1,
         .bought = "01.02.18",
         .purchaseRate = 0.75,
         .rates = {{"USD", "01.01.18", 1.25}, {"USD", "01.03.18", 1.0}},
         .values = {{"01.02.18", 750}, {"28.02.18", 750}, {"01.03.18", 1000}}},
        // 100 EUR at 1.25 USD per EUR is 125 USD, and stays 125 USD when the
        // rate moves: 10 x 125 x 0.8, then x 1.0.
        {.name = "a price in EUR for a USD share",
         .row = 1,
         .purchaseRate = 0.8,
         .rates = {{"USD", "01.01.18", 1.25}, {"USD", "01.04.18", 1.0}},
         .prices = {{"01.03.18", 100, "EUR"}},
         .values = {{"01.03.18", 1000}, {"01.04.18", 1250}}},
        // 50 GBP at 1.2 USD and 0.8 GBP per EUR: 75 USD, x 1/1.2 = 625.
        {.name = "a price in GBP for a USD share",
         .row = 1,
         .purchaseRate = 0.8,
         .rates = {{"USD", "01.01.18", 1.2}, {"GBP", "01.01.18", 0.8}},
         .prices = {{"01.02.18", 50, "GBP"}},
         .values = {{"01.02.18", 625}}},
        // 391.166 DM / 1.95583 = 200 EUR.
        {.name = "a DM price of a Euro share",
         .prices = {{"01.02.18", 391.166, "DM"}},
         .values = {{"01.02.18", 2000}}},
        // The price in XYZ cannot be converted: 110 of 01.02.18 stays.
        {.name = "a price that cannot be converted",
         .prices = {{"01.02.18", 110, nullptr}, {"01.03.18", 500, "XYZ"}},
         .values = {{"01.02.18", 1100}, {"01.03.18", 1100}}},
        // 1000 x 98 / 100 x 0.8, then 97 %: a percent whatever code it
        // carries; a price of 0 is no price.
        {.name = "a bond's percent is not converted",
         .row = 1,
         .kind = kBond,
         .purchaseRate = 0.8,
         .rates = {{"USD", "01.01.18", 1.25}},
         .prices = {{"01.02.18", 98, "%"}, {"01.03.18", 97, "EUR"}, {"01.04.18", 0, "%"}},
         .values = {{"01.02.18", 784}, {"01.03.18", 776}, {"01.04.18", 776}}},
        // The price of 01.01.18 predates the purchase of 01.02.18.
        {.name = "prices from before the purchase",
         .bought = "01.02.18",
         .prices = {{"01.01.18", 120, nullptr}, {"01.03.18", 130, nullptr}},
         .values = {{"01.02.18", 1000}, {"01.03.18", 1300}}},
        // Today the position's own price, whatever the archive has for the day.
        {.name = "today the current price",
         .currentPrice = 115,
         .today = "01.06.18",
         .prices = {{"31.05.18", 104, nullptr}, {"01.06.18", 105, nullptr}},
         .values = {{"31.05.18", 1040}, {"01.06.18", 1150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Depot d(c.trade, c.today);
        if (c.rowCode) d.table.SetCode(c.row, c.rowCode);
        if (c.rowRate != 0) d.table.SetRate(c.row, c.rowRate);
        const bool bond = c.kind == kBond;
        Position p = Share("V", {.kind = c.kind,
                                 .nominal = bond ? 1000.0 : 10.0,
                                 .price = 100,
                                 .rate = c.purchaseRate,
                                 .date = c.bought,
                                 .currency = c.row});
        if (c.currentPrice != 0) p.SetCurrentPrice(c.currentPrice);
        d.Open(p);
        for (const Rate& r : c.rates) d.Rate(r.iso, r.date, r.unitsPerEuro);
        for (const Price& price : c.prices) d.Price("V", price.date, price.price, price.currency);
        const PerformanceSeries s = d.Series(c.bought, c.values.back().date);
        for (const Value& v : c.values) {
            SCOPED_TRACE(v.date);
            EXPECT_NEAR(On(s, v.date).value, v.value, 1e-6);
        }
    }
}

// Records that cannot be placed in time change no figure and are counted.
TEST(Performance, RecordsWithoutUsableDatesAreLeftOut) {
    const Depot plain = SaleAtALoss();
    Depot damaged = SaleAtALoss();
    Position undated = Share("B", {.price = 50, .date = "31.02.18"});
    undated.SetIncome(40);
    damaged.Open(undated);
    const Position p = Share("B", {.price = 70, .date = "01.03.18"});
    damaged.Sold(SaleOf(p, 100, 90, 0, "01.02.18"));  // sold before it was bought
    damaged.Sold(SaleOf(p, 100, 90, 0, "00.00.00"));
    damaged.Booking("B", "01.03.18", DatedBookingKind::kIncome, 40);

    const PerformanceFigures expected = PerformanceFiguresOf(plain.Series("01.01.18", "01.01.19"));
    const PerformanceFigures f = PerformanceFiguresOf(damaged.Series("01.01.18", "01.01.19"));
    EXPECT_EQ(f.recordsLeftOut, 3);
    EXPECT_EQ(f.gain, expected.gain);
    EXPECT_EQ(f.inflows, expected.inflows);
    EXPECT_EQ(f.outflows, expected.outflows);
    EXPECT_EQ(f.ttwror, expected.ttwror);
    EXPECT_EQ(f.irr, expected.irr);
    EXPECT_EQ(DefaultPerformanceScope(damaged.content, damaged.today).from, Day("01.01.18"));
}

TEST(Performance, OneSecurity) {
    Depot both = RisingWithDeposit();
    Position b = Share("B ", {.nominal = 10, .price = 50, .date = "01.06.18"});
    b.SetIncome(30);
    both.Open(b);
    both.Price("B", "01.09.18", 80);
    both.Booking("B", "01.10.18", DatedBookingKind::kIncome, 30);
    const PerformanceFigures alone =
        PerformanceFiguresOf(RisingWithDeposit().Series("01.01.18", "01.01.20"));

    struct Case {
        const char* wkn;
        double gain;
    };
    // B alone: 800 - 500 + 30; A alone as in its own depot.
    const Case cases[] = {{"a", alone.gain}, {" b", 330}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wkn);
        const PerformanceFigures f =
            PerformanceFiguresOf(both.Series("01.01.18", "01.01.20", c.wkn));
        ExpectAmount(f.gain, c.gain, "gain");
    }
    const PerformanceFigures a = PerformanceFiguresOf(both.Series("01.01.18", "01.01.20", "A"));
    EXPECT_EQ(a.ttwror, alone.ttwror);
    EXPECT_EQ(a.irr, alone.irr);
}

TEST(Performance, DefaultScopeFromTheEarliestPurchase) {
    Depot d("EUR", "16.12.26");
    d.Open(Share("A", {.date = "01.03.18"}));
    d.Sold(SaleOf(Share("B", {.date = "15.01.17"}), 100, 60, 0, "01.02.17"));
    struct Case {
        std::optional<std::string> wkn;
        const char* from;
    };
    const Case cases[] = {{std::nullopt, "15.01.17"}, {"a", "01.03.18"}, {"Z", "16.12.26"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wkn.value_or("all"));
        const PerformanceScope scope = DefaultPerformanceScope(d.content, d.today, c.wkn);
        EXPECT_EQ(scope.from, Day(c.from));
        EXPECT_EQ(scope.to, Day("16.12.26"));
        EXPECT_EQ(scope.wkn, c.wkn);
    }
}

TEST(Performance, AnEmptyPeriodHasNoFigures) {
    const PerformanceSeries s = RisingWithDeposit().Series("02.01.19", "01.01.19");
    EXPECT_TRUE(s.days.empty());
    const PerformanceFigures f = PerformanceFiguresOf(s);
    EXPECT_EQ(f.ttwror, 0);
    EXPECT_EQ(f.gain, 0);
    EXPECT_FALSE(f.irr);
}

}  // namespace
}  // namespace falbrix
