// The returns of the depot over time: its value day by day, from the records
// of the portfolio and an archive of prices, rates and bookings, and the
// figures over a period (time-weighted return, internal rate of return,
// drawdown, gain). docs/performance.md defines each figure and its
// conventions. Everything comes in as plain data: no file, no archive
// format, no window.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/currency_table.h"
#include "data/portfolio.h"

namespace falbrix {

// Days are calendar day numbers (data/dates.h: DayNumber, DayOfDateText).
struct DatedPrice {
    int day;
    double price;
    int currency;  // index into MarketHistory::currencies; -1: the security's own currency
};
struct DatedRate {
    int day;
    double unitsPerEuro;  // the ECB's form: units of the currency per 1 EUR
};
enum class DatedBookingKind { kIncome, kLimitFee };
struct DatedBooking {
    std::string wkn;
    int day;
    DatedBookingKind kind;
    double amount;  // in the home currency
};

struct MarketHistory {
    std::vector<std::string> currencies;  // ISO codes (or the program's); "%" for a bond's percent
    // By WKN (NormalCode), ascending days, at most one per day.
    std::map<std::string, std::vector<DatedPrice>> prices;
    std::map<std::string, std::vector<DatedRate>> rates;  // by ISO code, ascending days
    std::vector<DatedBooking> bookings;                   // income and limit fees of this portfolio
};

// Days from..to, both included; wkn: only the records and bookings of that WKN.
struct PerformanceScope {
    int from = 0;
    int to = 0;
    std::optional<std::string> wkn;
};

// What the figures are computed from. It keeps references: the objects must
// outlive it.
struct PerformanceSources {
    const PortfolioFileContent& content;
    const CurrencyTable& currencies;  // the table in the portfolio's home currency
    const MarketHistory& history;
    int today;  // the day of the records' current prices and the table's rates
};

// One day t of the period, amounts in the home currency.
struct PerformanceDay {
    int day = 0;
    double value = 0;     // V(t): the records held at the end of the day
    double inflow = 0;    // In(t): purchases and limit fees
    double outflow = 0;   // Out(t): sales and income
    double invested = 0;  // V(A-1) + the inflows less the outflows from A to t
    double index = 1;     // 1 + the time-weighted return from A to t
};

struct PerformanceSeries {
    int from = 0;
    int to = 0;
    double startValue = 0;             // V(A-1)
    std::vector<PerformanceDay> days;  // from..to; empty when to < from
    // Records whose dates do not parse, or sold before they were bought:
    // left out of every figure.
    int recordsLeftOut = 0;
};

// From the earliest purchase of the records in the scope (all, or those of
// `wkn`) to today; from today when no record has a purchase date.
PerformanceScope DefaultPerformanceScope(const PortfolioFileContent& content, int today,
                                         std::optional<std::string> wkn = std::nullopt);

// The archived prices of a record's security in the record's own currency,
// oldest first, as V(t) takes them: a price archived in another currency
// converted at the rates of its day, left out where it cannot be; a bond's
// percent as it is; prices not above 0 left out. Each with currency -1.
std::vector<DatedPrice> PricesInOwnCurrency(const MarketHistory& history,
                                            const CurrencyTable& currencies,
                                            const PortfolioHeader& header,
                                            const Position& position);

// V, In, Out, the invested capital and the index for every day of the scope,
// in one pass per record over its days.
PerformanceSeries PerformanceSeriesOf(const PerformanceSources& sources,
                                      const PerformanceScope& scope);

// The figures, fractions rather than percent.
double InflowsOf(const PerformanceSeries& series);
double OutflowsOf(const PerformanceSeries& series);
double EndValueOf(const PerformanceSeries& series);  // V(B); V(A-1) for an empty series
// V(B) - V(A-1) - inflows + outflows.
double GainOf(const PerformanceSeries& series);
double TtwrorOf(const PerformanceSeries& series);
// (1 + total)^(365 / days) - 1; -1 when nothing is left (1 + total <= 0).
double AnnualisedReturn(double total, int days);
double TtwrorPerYearOf(const PerformanceSeries& series);
// The largest fall of the index from its previous peak (1 before A), as a
// positive fraction.
double MaxDrawdownOf(const PerformanceSeries& series);
// The rate per 365 days at which the flows, the start value as paid on A and
// the end value as received on B, discounted to A, sum to 0; nullopt unless
// the search of [-0.99, 10] sees exactly one change of sign, and for a
// single day.
std::optional<double> IrrOf(const PerformanceSeries& series);
// The same for flows[k] on day A + k, the start and end values included.
std::optional<double> IrrOfFlows(std::span<const double> flows);

struct PerformanceFigures {
    int from = 0;
    int to = 0;
    double startValue = 0;  // V(A-1)
    double endValue = 0;    // V(B)
    double inflows = 0;
    double outflows = 0;
    double gain = 0;
    double ttwror = 0;
    double ttwrorPerYear = 0;
    std::optional<double> irr;
    double maxDrawdown = 0;
    int recordsLeftOut = 0;
};

// Every figure in one pass over the series.
PerformanceFigures PerformanceFiguresOf(const PerformanceSeries& series);

}  // namespace falbrix
