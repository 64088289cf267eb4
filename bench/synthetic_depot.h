// A depot of 200 positions over 20 years from a fixed sequence: 7300 days,
// a price of every position on every weekday (about a million), the ECB's
// rates of its three foreign currencies, a dividend a year each and 100
// partial sales. The same depot in every run, for the benchmarks of the
// returns and of the window that shows them.
#pragma once

#include <cstdio>

#include "arithmetic/euro.h"
#include "arithmetic/performance.h"
#include "data/dates.h"

namespace falbrix::bench {

constexpr int kPositions = 200;
constexpr int kDays = 7300;

// A fixed sequence, so that every run measures the same depot.
class Sequence {
  public:
    double Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53);
    }

  private:
    unsigned long long state_ = 20260101;
};

struct Depot {
    PortfolioFileContent content;
    CurrencyTable table = CurrencyTable::Defaults();
    MarketHistory history;
    int today = DayNumber(2026, 12, 16);
    int first = today - kDays + 1;
};

inline bool Weekday(int day) {
    // Day 0, 01.01.1970, was a Thursday.
    const int weekday = ((day % 7) + 7 + 3) % 7;  // 0 Monday
    return weekday < 5;
}

inline Depot MakeDepot() {
    Depot d;
    d.content.portfolio.header.SetTradeCurrency("EUR");
    MatchTableToHome(d.table, "EUR");
    Sequence random;
    d.history.currencies = {"EUR", "USD", "GBP", "CHF"};

    // Rows 1 (US$), 5 (BP) and 9 (SFR) of the table, their rates every weekday.
    const struct {
        const char* iso;
        int row;
        double start;
    } foreign[] = {{"USD", 1, 1.2}, {"GBP", 5, 0.7}, {"CHF", 9, 1.5}};
    for (const auto& f : foreign) {
        std::vector<DatedRate>& rates = d.history.rates[f.iso];
        double units = f.start;
        for (int day = d.first - 30; day <= d.today; ++day) {
            if (!Weekday(day)) continue;
            units *= 1.0 + (random.Next() - 0.5) * 0.01;
            rates.push_back({day, units});
        }
        d.table.SetRate(f.row, 1.0 / units);
    }

    PositionList& positions = d.content.portfolio.positions;
    for (int i = 0; i < kPositions; ++i) {
        char wkn[16];
        std::snprintf(wkn, sizeof wkn, "W%05d", i);
        const int row = i % 10 == 1 ? 1 : i % 10 == 5 ? 5 : i % 20 == 9 ? 9 : 0;
        const bool bond = i % 25 == 7;
        // A third of the foreign shares are quoted in EUR, converted at the rate of each day.
        const int quoted = row != 0 && i % 3 == 0 ? 0 : -1;

        const int bought = d.first + static_cast<int>(random.Next() * kDays * 0.3);
        std::vector<DatedPrice>& prices = d.history.prices[wkn];
        double price = bond ? 100.0 : 20.0 + 200.0 * random.Next();
        double boughtAt = price;
        for (int day = d.first - 30; day <= d.today; ++day) {
            if (!Weekday(day)) continue;
            price *= 1.0 + (random.Next() - 0.499) * (bond ? 0.002 : 0.03);
            prices.push_back({day, price, quoted});
            if (day <= bought) boughtAt = price;
        }
        // The purchase at the close before and the rate of that day.
        double rate = 1.0;
        if (row != 0) {
            const char* iso = row == 1 ? "USD" : row == 5 ? "GBP" : "CHF";
            for (const DatedRate& r : d.history.rates[iso])
                if (r.day <= bought) rate = 1.0 / r.unitsPerEuro;
        }
        if (quoted == 0) boughtAt /= rate;
        Position p;
        p.SetTitle(wkn);
        p.SetSecurityNo(wkn);
        p.SetKind(bond ? kBond : kShare);
        p.SetNominal(bond ? 10000 : 100);
        p.SetPurchasePrice(boughtAt);
        p.SetPurchaseRate(rate);
        p.SetPurchaseFees(15);
        p.SetPurchaseDate(DateTextOfDay(bought));
        p.SetCurrencyIndex(static_cast<std::int16_t>(row));
        p.SetInterestDate("00.00.00");
        p.SetMaturityDate("00.00.00");
        p = Position::FromPurchaseInput(p);
        p.SetCurrentPrice(quoted == 0 ? price / d.table.Rate(row) : price);

        // A dividend a year after the purchase; half of the positions sold in part.
        double income = 0;
        for (int day = bought + 200; day < d.today; day += 365) {
            const double amount = 50 + 100 * random.Next();
            income += amount;
            d.history.bookings.push_back({wkn, day, DatedBookingKind::kIncome, amount});
        }
        if (i % 2 == 0) {
            Position s = p;
            s.SetNominal(p.Nominal() * 0.4);
            s.SetIncome(income * 0.4);
            s.SetCurrentPrice(boughtAt * 1.3);
            s.SetCurrentDate(DateTextOfDay(bought + 2000 + i));
            s.SetSaleFees(10);
            d.content.transactions.SetAddMode();
            d.content.transactions.Put(s, true);
            p.SetNominal(p.Nominal() * 0.6);
            income *= 0.6;
        }
        p.SetIncome(income);
        positions.SetAddMode();
        positions.Put(p, true);
    }
    return d;
}

}  // namespace falbrix::bench
