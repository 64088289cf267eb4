// One position: a fixed 292-byte record, also used for a sold position.
#pragma once

#include <array>

#include "data/dates.h"
#include "data/record.h"

namespace falbrix {

// The field table of a position record: type, name, offset, width.
#define FALBRIX_POSITION_FIELDS(X)      \
    X(Text, Title, 0, 17)               \
    X(Text, Title2, 17, 17)             \
    X(Text, Bank, 34, 17)               \
    X(Text, SecurityNo, 51, 9)          \
    X(Real, Nominal, 60, 6)             \
    X(Date, PurchaseDate, 66, 9)        \
    X(Real, PurchasePrice, 75, 6)       \
    X(Real, PurchaseRate, 81, 6)        \
    X(Real, PurchaseFees, 87, 6)        \
    X(Real, HighPrice, 93, 6)           \
    X(Date, HighDate, 99, 9)            \
    X(Real, LowPrice, 108, 6)           \
    X(Date, LowDate, 114, 9)            \
    X(Real, RefPrice, 123, 6)           \
    X(Real, RefRate, 129, 6)            \
    X(Date, RefDate, 135, 9)            \
    X(Real, CurrentPrice, 144, 6)       \
    X(Real, CurrentRate, 150, 6)        \
    X(Real, SaleFees, 156, 6)           \
    X(Date, CurrentDate, 162, 9)        \
    X(Real, Income, 171, 6)             \
    X(Real, RefIncome, 177, 6)          \
    X(Real, WithholdingTax, 183, 6)     \
    X(Real, TaxCredit, 189, 6)          \
    X(Real, Reserved1, 195, 6)          \
    X(Real, TargetPrice, 201, 6)        \
    X(Real, StopPrice, 207, 6)          \
    X(Real, LimitFees, 213, 6)          \
    X(Real, MergeMark, 219, 6)          \
    X(Int16, CurrencyIndex, 225, 2)     \
    X(Int16, Kind, 227, 2)              \
    X(Real, Spare1, 229, 6)             \
    X(Real, Spare2, 235, 6)             \
    X(Real, Spare3, 241, 6)             \
    X(Date, SpareDate, 247, 9)          \
    X(Real, InterestRate, 256, 6)       \
    X(Real, AccruedInterest, 262, 6)    \
    X(Real, RefAccruedInterest, 268, 6) \
    X(Date, InterestDate, 274, 9)       \
    X(Date, MaturityDate, 283, 9)

enum SecurityKind : std::int16_t { kShare = 0, kOption = 1, kBond = 2, kZeroCouponBond = 3 };

class Position : public RecordImage<292> {
  public:
    using RecordImage::RecordImage;

    FALBRIX_POSITION_FIELDS(FALBRIX_FIELD_ACCESSORS)

    static constexpr std::array kFields = {FALBRIX_POSITION_FIELDS(FALBRIX_FIELD_INFO)};

    // A position as a purchase creates it: the input fields of `input`, every
    // other field derived from them (prices and dates from the purchase, sums 0).
    static Position FromPurchaseInput(const Position& input);

    // Bond kinds quote prices in percent of the nominal.
    bool IsBondKind() const { return Kind() >= kBond; }
};

static_assert(FieldsTile(Position::kFields, Position::kSize));
static_assert(sizeof(Position) == 292);

// Order of a position list: kind first, then the 17 title bytes as unsigned
// codes. True when `a` (already in the list) comes after `b` (the new one);
// never reports equality, so equal keys keep their order of insertion.
bool ComesAfter(const Position& a, const Position& b);

// 30/360 days and whole months from the purchase date to the current-price
// date (the sale date of a sold position).
int HoldingDays(const Position& position);
HoldingPeriod HoldingMonths(const Position& position);

}  // namespace falbrix
