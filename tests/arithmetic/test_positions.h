// Records and a fixed day for the arithmetic tests.
#pragma once

#include <memory>
#include <string>

#include "data/clock.h"
#include "data/currency_table.h"
#include "data/numbers.h"
#include "data/portfolio.h"

namespace falbrix::testing {

// Fixes today's date for the lifetime of the object: Today t(20, 9, 1993).
class Today {
  public:
    Today(int day, int month, int year)
        : clock_(std::make_shared<FixedClock>(CalendarDate{day, month, year})) {}

  private:
    ScopedClock clock_;
};

struct Purchase {
    std::string title = "Siemens";
    std::int16_t kind = kShare;
    double nominal = 100;
    double price = 50;
    double rate = 1.0;
    double fees = 0;
    std::string date = "05.03.93";
    std::int16_t currency = 0;
    double interestRate = 0;
    std::string interestDate = "00.00.00";
};

// A held position as a purchase leaves it: current and reference values
// equal to the purchase values.
inline Position Held(const Purchase& in) {
    Position p;
    p.SetTitle(in.title);
    p.SetKind(in.kind);
    p.SetNominal(in.nominal);
    p.SetPurchasePrice(in.price);
    p.SetPurchaseRate(in.rate);
    p.SetPurchaseFees(in.fees);
    p.SetPurchaseDate(in.date);
    p.SetCurrencyIndex(in.currency);
    p.SetInterestRate(in.interestRate);
    p.SetInterestDate(in.interestDate);
    p.SetMaturityDate("00.00.00");
    return Position::FromPurchaseInput(p);
}

inline void Add(PositionList& list, const Position& p) {
    list.SetAddMode();
    list.Put(p, true);
}

// The text an amount shows in a dialog field.
inline std::string Cents(double x) {
    return CompactText(x, 10, 2);
}

}  // namespace falbrix::testing
