/*
 * Turns a portfolio's open positions and closed transactions, with archived prices, rates and
 * bookings, into a day-by-day series of value, inflow, outflow and index, and derives the return
 * figures from it. PerformanceSeriesOf does the main work: it places the records in time, adds up
 * their daily values through a Market that converts currencies, dates income and limit fees, and
 * chains the daily steps into an index. The remaining functions only read the finished series,
 * except IrrOfFlows, which works on bare flows. Days are whole numbers throughout, and the
 * archived series must ascend by day, as they are walked forward and searched by bisection.
 */
#include "arithmetic/performance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "arithmetic/euro.h"
#include "arithmetic/valuation.h"
#include "data/dates.h"

namespace falbrix {

namespace {

// The largest int doubles as a day no period reaches, so the check against the period also drops
// whatever is dated with it.
constexpr int kNeverSold = std::numeric_limits<int>::max();

// Prices and rates must pass this before they are multiplied or divided: one NaN or infinity would
// spoil every later index value, and a rate of 0 would be a divisor.
bool Usable(double x) {
    return std::isfinite(x) && x > 0;
}

// A record of the scope with its days.
struct Record {
    // Points into the portfolio content, which must outlive the record and keep its lists
    // unchanged.
    const Position* position;
    // In the form NormalCode gives, the same form the prices and the coverage are looked up by.
    std::string wkn;
    bool open;
    int bought;
    int sold;  // kNeverSold for an open position
};

// The dates of a record, or nullopt when it cannot be placed in time.
std::optional<std::pair<int, int>> DatesOf(const Position& p, bool open) {
    const std::optional<int> bought = DayOfDateText(p.PurchaseDateBytes());
    if (!bought) return std::nullopt;
    if (open) return std::pair{*bought, kNeverSold};
    const std::optional<int> sold = DayOfDateText(p.CurrentDateBytes());
    // A sale on the day of purchase is accepted. Such a record has no day-end value, only an
    // inflow and an outflow on one day.
    if (!sold || *sold < *bought) return std::nullopt;
    return std::pair{*bought, *sold};
}

// The records of the scope, open positions first; counts those left out.
std::vector<Record> RecordsOf(const PortfolioFileContent& content,
                              const std::optional<std::string>& wkn, int& leftOut) {
    const std::optional<std::string> only = wkn ? std::optional(NormalCode(*wkn)) : std::nullopt;
    std::vector<Record> records;
    leftOut = 0;
    const auto collect = [&](const PositionList& list, bool open) {
        for (int i = 0; i < list.Count(); ++i) {
            const Position& p = list.At(i);
            std::string code = NormalCode(p.SecurityNo());
            // The WKN is checked before the dates, so leftOut counts only records of the scope
            // that could not be dated, not those of other securities.
            if (only && code != *only) continue;
            const auto dates = DatesOf(p, open);
            if (!dates) {
                ++leftOut;
                continue;
            }
            records.push_back({&p, std::move(code), open, dates->first, dates->second});
        }
    };
    collect(content.portfolio.positions, true);
    collect(content.transactions, false);
    return records;
}

// The newest usable entry dated <= day of an ascending series, walked
// forward as the days of the queries ascend.
class RateCursor {
  public:
    // Keeps only the pointer; null stands for a currency without archived rates and makes At
    // answer nullopt.
    explicit RateCursor(const std::vector<DatedRate>* rates) : rates_(rates) {}
    std::optional<double> At(int day) {
        if (!rates_) return std::nullopt;
        const std::vector<DatedRate>& r = *rates_;
        // A query for an earlier day starts over from the first entry. The answer stays right, but
        // queries in falling order would walk the series again each time.
        if (day < lastDay_) {
            next_ = 0;
            current_.reset();
        }
        lastDay_ = day;
        // Entries that are not usable are stepped over, so the last good rate stays in force. With
        // 1.10 on day 5 and 0 on day 8, day 9 still gets 1.10.
        for (; next_ < r.size() && r[next_].day <= day; ++next_)
            if (Usable(r[next_].unitsPerEuro)) current_ = r[next_].unitsPerEuro;
        return current_;
    }

  private:
    const std::vector<DatedRate>* rates_;
    std::size_t next_ = 0;
    std::optional<double> current_;
    int lastDay_ = std::numeric_limits<int>::min();
};

// Units of one currency per EUR over time: fixed for the Euro and the
// currencies it replaced, else the archive's, else unknown.
struct EuroUnits {
    // Wins over archived wherever both could apply.
    std::optional<double> fixed;
    const std::vector<DatedRate>* archived = nullptr;
    bool Known() const { return fixed || archived; }
};

// Answers which prices and exchange rates apply to a position, converting on first demand and
// caching the result. It keeps references and pointers into the history and the table, so both
// must outlive it. The spans and references it hands out stay valid while it lives, as neither map
// moves its elements when others are added.
class Market {
  public:
    Market(const MarketHistory& history, const CurrencyTable& table, const PortfolioHeader& header)
        : history_(history), table_(table) {
        const std::string trade = header.TradeCurrency();
        // Without a trade currency in the header, row 0 of the table names the home currency. If
        // that gives no ISO code either, homeIso_ stays empty and no archived or fixed rate can be
        // used for the home side.
        homeIso_ = IsoCodeOf(trade.empty() ? table.Code(0) : trade);
        for (const auto& [code, rates] : history.rates) {
            const std::string iso = IsoCodeOf(code);
            // When two codes lead to the same ISO code, the first one met is kept. Empty series
            // are skipped, so a pointer found here always has entries.
            if (!iso.empty() && !rates.empty()) rates_.try_emplace(iso, &rates);
        }
        // Keeps the order of history.currencies, as the currency number in a DatedPrice is an
        // index into it. An unknown code must therefore stay as an empty entry rather than be
        // dropped.
        for (const std::string& code : history.currencies)
            priceCurrencies_.push_back(code == "%" ? "%" : IsoCodeOf(code));
    }

    // The ISO code of a position's currency; empty when its row has none.
    std::string IsoOf(const Position& p) const {
        const int row = CurrencyTable::ValidRow(p.CurrencyIndex());
        return row == 0 ? homeIso_ : IsoCodeOf(table_.Code(row));
    }

    EuroUnits UnitsOf(const std::string& iso) const {
        if (iso.empty()) return {};
        if (iso == kEuroCode) return {1.0, nullptr};
        // The fixed units are tried before the archive, so archived rates of a replaced currency
        // are not used.
        if (const auto units = UnitsPerEuro(iso)) return {*units, nullptr};
        const auto at = rates_.find(iso);
        return {std::nullopt, at == rates_.end() ? nullptr : at->second};
    }

    // Home units per unit of `iso` on the days the archive gives.
    struct RateCourse {
        // kHome means factor 1, kTable the table's present rate on every day, kFixed one constant
        // factor, and kArchived the dated points.
        enum Kind { kHome, kTable, kFixed, kArchived } kind = kTable;
        double fixed = 0;
        std::vector<DatedRate> points;  // unitsPerEuro holds home units per unit here
    };

    // A position of row 0 is in the home currency, whatever code the row shows.
    const RateCourse& RateCourseOf(const Position& p, const std::string& iso) {
        static const RateCourse kHomeCourse{RateCourse::kHome, 0, {}};
        if (CurrencyTable::ValidRow(p.CurrencyIndex()) == 0) return kHomeCourse;
        const auto [at, fresh] = rateCourses_.try_emplace(iso);
        if (fresh) at->second = BuildRateCourse(iso);
        return at->second;
    }

    // The archived prices of `wkn` in the currency `iso`, those that cannot
    // be converted left out; a bond's percent stays as it is.
    std::span<const DatedPrice> PricesOf(const std::string& wkn, const std::string& iso,
                                         bool bond) {
        // A WKN without archived prices gives an empty span, and AddValues then stays at the
        // purchase price until today.
        const auto archived = history_.prices.find(wkn);
        if (archived == history_.prices.end()) return {};
        const std::vector<DatedPrice>& all = archived->second;
        // One unusable or foreign price is enough to need the converted copy; otherwise the
        // archive's own vector is handed out without copying.
        const bool direct = std::all_of(all.begin(), all.end(), [&](const DatedPrice& e) {
            return Usable(e.price) && (bond || InOwnCurrency(e.currency, iso));
        });
        if (direct) return all;
        // A bond's prices do not depend on the target currency, so all its currencies share the
        // key "%".
        const auto [at, fresh] = convertedPrices_.try_emplace({wkn, bond ? "%" : iso});
        if (fresh) at->second = ConvertPrices(all, iso, bond);
        return at->second;
    }

  private:
    bool InOwnCurrency(int currency, const std::string& iso) const {
        // An index of -1 marks a price already in the security's own currency.
        if (currency == -1) return true;
        if (currency < 0 || currency >= static_cast<int>(priceCurrencies_.size())) return false;
        const std::string& code = priceCurrencies_[currency];
        // A price in percent is taken as it is. An empty code never matches, as two unknown
        // currencies need not be the same.
        return code == "%" || (!iso.empty() && code == iso);
    }

    std::vector<DatedPrice> ConvertPrices(const std::vector<DatedPrice>& all,
                                          const std::string& iso, bool bond) const {
        std::vector<DatedPrice> kept;
        kept.reserve(all.size());
        const EuroUnits to = UnitsOf(iso);
        RateCursor toCursor(to.archived);
        // One cursor per price currency, as each walks its own rates forward.
        std::vector<std::optional<RateCursor>> fromCursors(priceCurrencies_.size());
        for (const DatedPrice& e : all) {
            if (!Usable(e.price)) continue;
            if (bond || InOwnCurrency(e.currency, iso)) {
                kept.push_back({e.day, e.price, -1});
                continue;
            }
            // An index outside the list names no currency, so the price is dropped rather than
            // taken at face value.
            if (e.currency < 0 || e.currency >= static_cast<int>(priceCurrencies_.size())) continue;
            const EuroUnits from = UnitsOf(priceCurrencies_[e.currency]);
            if (!from.Known() || !to.Known()) continue;
            std::optional<RateCursor>& fromCursor = fromCursors[e.currency];
            if (!fromCursor) fromCursor.emplace(from.archived);
            // The rate is the newest one dated on or before the price's day. A price older than
            // the first rate of either side is left out.
            const std::optional<double> toUnits = to.fixed ? to.fixed : toCursor.At(e.day);
            const std::optional<double> fromUnits = from.fixed ? from.fixed : fromCursor->At(e.day);
            if (!toUnits || !fromUnits) continue;
            // Both factors are units per EUR, so the division leads to EUR and the multiplication
            // on to the target. 110 at 1.10 units per EUR is 100 EUR, and at 1.95583 target units
            // per EUR it becomes 195.583.
            const double price = e.price * *toUnits / *fromUnits;
            if (Usable(price)) kept.push_back({e.day, price, -1});
        }
        return kept;
    }

    // Picks the simplest course that fits. Whenever the archive cannot give a single point, the
    // result is kTable, so a caller always has some rate.
    RateCourse BuildRateCourse(const std::string& iso) const {
        RateCourse course;
        if (!homeIso_.empty() && iso == homeIso_) {
            course.kind = RateCourse::kHome;
            return course;
        }
        const EuroUnits home = UnitsOf(homeIso_);
        const EuroUnits own = UnitsOf(iso);
        if (!home.Known() || !own.Known()) return course;  // the table's rate on every day
        if (home.fixed && own.fixed) {
            course.kind = RateCourse::kFixed;
            // Home units per EUR over own units per EUR. With the Euro as home and 1.95583 for the
            // other currency, one unit is worth 1 / 1.95583, about 0.5113 EUR.
            course.fixed = *home.fixed / *own.fixed;
            return course;
        }
        // Both series merged: a point wherever either changes, once both have begun.
        course.kind = RateCourse::kArchived;
        static const std::vector<DatedRate> kNone;
        const std::vector<DatedRate>& h = home.archived ? *home.archived : kNone;
        const std::vector<DatedRate>& o = own.archived ? *own.archived : kNone;
        // A fixed side counts as begun from the start, so points then appear as soon as the
        // archived side has a usable rate.
        std::optional<double> hv = home.fixed;
        std::optional<double> ov = own.fixed;
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < h.size() || j < o.size()) {
            // The next day on which either series has an entry; an exhausted series takes the
            // largest int and no longer decides. At least one of the two loops below moves on for
            // this day, which is what ends the outer loop.
            const int day = std::min(i < h.size() ? h[i].day : std::numeric_limits<int>::max(),
                                     j < o.size() ? o[j].day : std::numeric_limits<int>::max());
            for (; i < h.size() && h[i].day <= day; ++i)
                if (Usable(h[i].unitsPerEuro)) hv = h[i].unitsPerEuro;
            for (; j < o.size() && o[j].day <= day; ++j)
                if (Usable(o[j].unitsPerEuro)) ov = o[j].unitsPerEuro;
            if (!hv || !ov) continue;
            const double rate = *hv / *ov;
            if (!course.points.empty() && course.points.back().day == day)
                course.points.back().unitsPerEuro = rate;
            else
                course.points.push_back({day, rate});
        }
        if (course.points.empty()) course.kind = RateCourse::kTable;
        return course;
    }

    // The order of currencies and prices in here must not change while spans are in use.
    const MarketHistory& history_;
    const CurrencyTable& table_;
    std::string homeIso_;
    std::unordered_map<std::string, const std::vector<DatedRate>*> rates_;
    std::vector<std::string> priceCurrencies_;
    std::unordered_map<std::string, RateCourse> rateCourses_;
    std::map<std::pair<std::string, std::string>, std::vector<DatedPrice>> convertedPrices_;
};

// Adds the record's value to values[t - first] for every day it is held in
// first..last, walking its prices and rates forward with the days.
void AddValues(const Record& r, Market& market, const CurrencyTable& table, int today, int first,
               int last, std::vector<double>& values) {
    // The first valued day is the day of purchase, as its outlay is an inflow of the same day.
    const int from = std::max(first, r.bought);
    // A sold record is last valued on the day before its sale. On the day itself its proceeds are
    // the outflow, and a value as well would count it twice.
    const int to = r.open ? last : std::min(last, r.sold - 1);
    if (from > to) return;
    const Position& p = *r.position;
    const bool bond = p.IsBondKind();
    const double nominal = p.Nominal();
    const std::string iso = market.IsoOf(p);
    const std::span<const DatedPrice> prices = market.PricesOf(r.wkn, iso, bond);
    const Market::RateCourse& course = market.RateCourseOf(p, iso);
    const double tableRate = table.Rate(p.CurrencyIndex());

    // Neither prices nor rates from before the purchase: the record's own are newer.
    const auto priceAfter = [](const DatedPrice& e, int day) { return e.day < day; };
    // Starts at the purchase day, not at the first day asked for. If the period begins later, the
    // first turn of the loop catches up through all prices since the purchase and ends with the
    // newest one.
    std::size_t pi = static_cast<std::size_t>(
        std::lower_bound(prices.begin(), prices.end(), r.bought, priceAfter) - prices.begin());
    // Holds until the first archived price on or after the day of purchase.
    double price = p.PurchasePrice();
    double rate = 1.0;
    std::span<const DatedRate> rates;
    switch (course.kind) {
        case Market::RateCourse::kHome:
            break;
        case Market::RateCourse::kTable:
            rate = tableRate;
            break;
        case Market::RateCourse::kFixed:
            rate = course.fixed;
            break;
        case Market::RateCourse::kArchived:
            // The rate paid at purchase holds until the archive has a newer one. In the other
            // cases the span of rates stays empty and the rate constant.
            rate = p.PurchaseRate();
            rates = course.points;
            break;
    }
    std::size_t ri = static_cast<std::size_t>(
        std::lower_bound(rates.begin(), rates.end(), r.bought,
                         [](const DatedRate& e, int day) { return e.day < day; }) -
        rates.begin());

    // Open positions follow the archive only up to yesterday. With today = 200 and to = 205, days
    // up to 199 use archived prices and days 200 to 205 the portfolio's current price.
    const int archiveEnd = r.open ? std::min(to, today - 1) : to;
    int t = from;
    for (; t <= archiveEnd; ++t) {
        while (pi < prices.size() && prices[pi].day <= t) price = prices[pi++].price;
        while (ri < rates.size() && rates[ri].day <= t) rate = rates[ri++].unitsPerEuro;
        values[t - first] += PriceTerm(nominal, price, bond) * rate;
    }
    // Ends here for sold records, whose archiveEnd is their last day, and for open ones when the
    // period ends before today.
    if (t > to) return;
    // From today on an open position is worth what the portfolio says.
    const double todayRate = course.kind == Market::RateCourse::kHome ? 1.0 : tableRate;
    const double todayValue = PriceTerm(nominal, p.CurrentPrice(), bond) * todayRate;
    for (; t <= to; ++t) values[t - first] += todayValue;
}

// What the records of one WKN hold of one kind of booking, and what the
// archive dates of it.
struct Coverage {
    // The sum of the amounts the records themselves state; archived is the sum of all dated
    // bookings, in the period or not.
    double recorded = 0;
    double archived = 0;
    // The share of each archived booking that counts.
    double Factor() const {
        // Scales bookings down when they exceed the records, never up. Recorded 60 against
        // archived 100 gives 0.6 for each booking; recorded 100 against 60 gives 1, and the
        // missing 40 goes through UndatedShare.
        if (!(archived > 0)) return 0.0;
        return recorded <= 0 ? 0.0 : std::min(1.0, recorded / archived);
    }
    // What no booking dates, spread over the records by their amounts.
    double UndatedShare(double amount) const {
        // Continues that case: of the uncovered 40, a record with 25 of the recorded 100 gets 10.
        // Scaled bookings and undated shares together make up the recorded sum, so nothing is
        // counted twice.
        const double uncovered = recorded - std::max(archived, 0.0);
        return uncovered > 0 && recorded > 0 ? uncovered * (amount / recorded) : 0.0;
    }
};

struct WknCoverage {
    Coverage income;
    Coverage limitFees;
};

// The index's step over one day: a day with nothing invested at its start
// counts as 0 %.
double DayFactor(double previousValue, double inflow, double value, double outflow) {
    // Inflows count as present from the start of the day and outflows until its end. From 100 with
    // an inflow of 50 to a value of 133 with an outflow of 20, the factor is 153 / 150 = 1.02.
    const double base = previousValue + inflow;
    return base == 0 ? 1.0 : (value + outflow) / base;
}

// Expects the index in the order of the days. For 1.2 followed by 0.9 the drawdown is 0.3 / 1.2 =
// 25 %, and it stays at least that whatever comes later.
class DrawdownTracker {
  public:
    void Add(double index) {
        peak_ = std::max(peak_, index);
        if (peak_ > 0) maxDrawdown_ = std::max(maxDrawdown_, (peak_ - index) / peak_);
    }
    double Max() const { return maxDrawdown_; }

  private:
    // Starts at the index before the first day, so a loss from day one on counts.
    double peak_ = 1.0;
    double maxDrawdown_ = 0.0;
};

// The investor's cash flow of a day: what went in counts against him.
double FlowOf(const PerformanceDay& d) {
    return d.outflow - d.inflow;
}
// The value at the start counts as bought on A, the value at the end as sold on B.
void CloseFlows(std::vector<double>& flows, double startValue, double endValue) {
    if (flows.empty()) return;
    flows.front() -= startValue;
    flows.back() += endValue;
}

// Σ flows[k] (1 + r)^(-k / 365), by Horner's scheme in (1 + r)^(-1 / 365).
double PresentValue(std::span<const double> flows, double r) {
    // Needs r above -1, which the search range of IrrOfFlows ensures.
    const double step = std::pow(1.0 + r, -1.0 / 365.0);
    double sum = 0.0;
    for (std::size_t k = flows.size(); k-- > 0;) sum = sum * step + flows[k];
    return sum;
}

}  // namespace

// Reaches from the earliest purchase to today. Without datable records, or with purchases only in
// the future, it is today alone.
PerformanceScope DefaultPerformanceScope(const PortfolioFileContent& content, int today,
                                         std::optional<std::string> wkn) {
    int leftOut = 0;
    int from = today;
    for (const Record& r : RecordsOf(content, wkn, leftOut)) from = std::min(from, r.bought);
    return {from, today, std::move(wkn)};
}

std::vector<DatedPrice> PricesInOwnCurrency(const MarketHistory& history,
                                            const CurrencyTable& currencies,
                                            const PortfolioHeader& header,
                                            const Position& position) {
    Market market(history, currencies, header);
    const std::span<const DatedPrice> prices = market.PricesOf(
        NormalCode(position.SecurityNo()), market.IsoOf(position), position.IsBondKind());
    // Copied because the span may point into the Market, which ends with this function.
    std::vector<DatedPrice> own(prices.begin(), prices.end());
    // Prices that needed no conversion keep the index they were archived with.
    for (DatedPrice& p : own) p.currency = -1;
    return own;
}

// The steps build on each other: all records must be added to the coverage before the bookings are
// matched, and all bookings summed before any factor is taken. Only then are the flows complete
// and the index can be chained.
PerformanceSeries PerformanceSeriesOf(const PerformanceSources& sources,
                                      const PerformanceScope& scope) {
    PerformanceSeries series;
    series.from = scope.from;
    series.to = scope.to;
    const std::vector<Record> records =
        RecordsOf(sources.content, scope.wkn, series.recordsLeftOut);
    // A reversed period gives a series without days, though recordsLeftOut is already set.
    if (scope.to < scope.from) return series;

    const int a = scope.from;
    const int b = scope.to;
    const std::size_t n = static_cast<std::size_t>(b - a) + 1;
    // One element more than the flows, for the day before the period. For days 100 to 102,
    // values[0] is day 99 and values[k + 1] belongs to inflows[k].
    std::vector<double> values(n + 1, 0.0);  // V(A-1) .. V(B)
    std::vector<double> inflows(n, 0.0);
    std::vector<double> outflows(n, 0.0);
    const auto inPeriod = [&](int day) { return day >= a && day <= b; };

    Market market(sources.history, sources.currencies, sources.content.portfolio.header);
    std::unordered_map<std::string, WknCoverage> coverage;
    for (const Record& r : records) {
        AddValues(r, market, sources.currencies, sources.today, a - 1, b, values);
        const Position& p = *r.position;
        if (inPeriod(r.bought)) inflows[r.bought - a] += PurchaseOutlay(p);
        if (!r.open && inPeriod(r.sold)) outflows[r.sold - a] += SaleProceedsWithInterest(p);
        WknCoverage& c = coverage[r.wkn];
        c.income.recorded += p.Income();
        // A sold record's share of the limit fees went into its purchase fees.
        if (r.open) c.limitFees.recorded += p.LimitFees();
    }

    std::vector<std::pair<const DatedBooking*, WknCoverage*>> bookings;
    for (const DatedBooking& booking : sources.history.bookings) {
        // A single NaN in the sum would make the factor of every booking of this WKN useless.
        if (!std::isfinite(booking.amount)) continue;
        const auto at = coverage.find(NormalCode(booking.wkn));
        if (at == coverage.end()) continue;  // no record holds it: nothing to date
        Coverage& c =
            booking.kind == DatedBookingKind::kIncome ? at->second.income : at->second.limitFees;
        // Summed before the period is looked at. A booking outside the period would otherwise pass
        // for undated and turn up inside it.
        c.archived += booking.amount;
        bookings.emplace_back(&booking, &at->second);
    }
    for (const auto& [booking, c] : bookings) {
        if (!inPeriod(booking->day)) continue;
        if (booking->kind == DatedBookingKind::kIncome)
            outflows[booking->day - a] += booking->amount * c->income.Factor();
        else
            inflows[booking->day - a] += booking->amount * c->limitFees.Factor();
    }
    for (const Record& r : records) {
        const WknCoverage& c = coverage.at(r.wkn);
        const Position& p = *r.position;
        // Income before the archive began: with the sale, or at the end for what is still held.
        const int incomeDay = r.open ? (r.bought <= b ? b : kNeverSold) : r.sold;
        // Done record by record, as each share belongs to that record's own day.
        if (inPeriod(incomeDay)) outflows[incomeDay - a] += c.income.UndatedShare(p.Income());
        if (r.open && inPeriod(r.bought))
            inflows[r.bought - a] += c.limitFees.UndatedShare(p.LimitFees());
    }

    series.startValue = values[0];
    series.days.resize(n);
    // The first day's step starts from the value at the close of the day before the period, not
    // from 0.
    double previous = values[0];
    double invested = values[0];
    double index = 1.0;
    for (std::size_t k = 0; k < n; ++k) {
        PerformanceDay& d = series.days[k];
        d.day = a + static_cast<int>(k);
        d.value = values[k + 1];
        d.inflow = inflows[k];
        d.outflow = outflows[k];
        // Starts from the opening value and moves only with the flows, so the distance from value
        // to invested is the gain so far.
        invested += d.inflow - d.outflow;
        d.invested = invested;
        index *= DayFactor(previous, d.inflow, d.value, d.outflow);
        d.index = index;
        previous = d.value;
    }
    return series;
}

double InflowsOf(const PerformanceSeries& series) {
    double sum = 0;
    for (const PerformanceDay& d : series.days) sum += d.inflow;
    return sum;
}

double OutflowsOf(const PerformanceSeries& series) {
    double sum = 0;
    for (const PerformanceDay& d : series.days) sum += d.outflow;
    return sum;
}

// Without days the start value serves as the end value, which makes the gain 0.
double EndValueOf(const PerformanceSeries& series) {
    return series.days.empty() ? series.startValue : series.days.back().value;
}

double GainOf(const PerformanceSeries& series) {
    // From 1000 to 1400 with 500 put in and 200 taken out, the gain is 1400 - 1000 - 500 + 200 =
    // 100.
    return EndValueOf(series) - series.startValue - InflowsOf(series) + OutflowsOf(series);
}

double TtwrorOf(const PerformanceSeries& series) {
    return series.days.empty() ? 0.0 : series.days.back().index - 1.0;
}

// Compounds the total to 365 days: 10 % over 730 days is about 4.88 % a year. Short periods are
// extrapolated as well, so 1 % over 5 days becomes about 107 %.
double AnnualisedReturn(double total, int days) {
    if (days <= 0) return 0.0;
    const double base = 1.0 + total;
    // Catches a total loss and also a NaN, for which pow would give no meaningful figure.
    if (!(base > 0)) return -1.0;
    return std::pow(base, 365.0 / static_cast<double>(days)) - 1.0;
}

double TtwrorPerYearOf(const PerformanceSeries& series) {
    return AnnualisedReturn(TtwrorOf(series), static_cast<int>(series.days.size()));
}

double MaxDrawdownOf(const PerformanceSeries& series) {
    DrawdownTracker drawdown;
    for (const PerformanceDay& d : series.days) drawdown.Add(d.index);
    return drawdown.Max();
}

// Samples the present value at 201 rates from -99 % to 1000 % and bisects the one interval where
// its sign changes. No change, as with flows of one sign only, or more than one gives nullopt,
// since there is then no single rate to report.
std::optional<double> IrrOfFlows(std::span<const double> flows) {
    if (flows.size() < 2) return std::nullopt;
    constexpr double kLow = -0.99;
    constexpr double kHigh = 10.0;
    constexpr int kSteps = 200;
    // The samples where the sum is not 0; a change of sign lies between two of them.
    int changes = 0;
    double lo = 0, hi = 0, fLo = 0;
    std::optional<std::pair<double, double>> last;  // r, sum
    for (int i = 0; i <= kSteps; ++i) {
        const double r = kLow + (kHigh - kLow) * i / kSteps;
        const double sum = PresentValue(flows, r);
        // A sample of exactly 0 is skipped, so the change is found between its neighbours and the
        // bisection closes in on it.
        if (!std::isfinite(sum) || sum == 0) continue;
        if (last && (last->second < 0) != (sum < 0)) {
            if (++changes > 1) return std::nullopt;
            lo = last->first;
            fLo = last->second;
            hi = r;
        }
        last = {r, sum};
    }
    if (changes != 1) return std::nullopt;
    // The sum at lo keeps the sign of fLo and the sum at hi the opposite one, so the root stays
    // enclosed while the interval halves.
    while (hi - lo > 1e-10) {
        const double mid = lo + (hi - lo) / 2;
        const double f = PresentValue(flows, mid);
        if (f == 0) return mid;
        if ((f < 0) == (fLo < 0)) {
            lo = mid;
            fLo = f;
        } else {
            hi = mid;
        }
    }
    return lo + (hi - lo) / 2;
}

// A start value of 100, no flows and an end value of 110 over 366 days give -100 first and 110 a
// full 365 days later, thus 10 %.
std::optional<double> IrrOf(const PerformanceSeries& series) {
    std::vector<double> flows;
    flows.reserve(series.days.size());
    for (const PerformanceDay& d : series.days) flows.push_back(FlowOf(d));
    CloseFlows(flows, series.startValue, EndValueOf(series));
    return IrrOfFlows(flows);
}

// Gathers in one pass what the single functions above compute separately. The formulas for gain,
// flows and drawdown must stay the same in both places, or the figures would disagree.
PerformanceFigures PerformanceFiguresOf(const PerformanceSeries& series) {
    PerformanceFigures f;
    f.from = series.from;
    f.to = series.to;
    f.startValue = series.startValue;
    f.recordsLeftOut = series.recordsLeftOut;
    DrawdownTracker drawdown;
    std::vector<double> flows;
    flows.reserve(series.days.size());
    for (const PerformanceDay& d : series.days) {
        f.inflows += d.inflow;
        f.outflows += d.outflow;
        drawdown.Add(d.index);
        flows.push_back(FlowOf(d));
    }
    f.endValue = EndValueOf(series);
    CloseFlows(flows, f.startValue, f.endValue);
    f.gain = f.endValue - f.startValue - f.inflows + f.outflows;
    f.ttwror = TtwrorOf(series);
    f.ttwrorPerYear = AnnualisedReturn(f.ttwror, static_cast<int>(series.days.size()));
    f.irr = IrrOfFlows(flows);
    f.maxDrawdown = drawdown.Max();
    return f;
}

}  // namespace falbrix
