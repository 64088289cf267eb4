// The 505-byte portfolio header: owner data, access code, factors per kind,
// running sums, totals and reference values.
#pragma once

#include <array>

#include "data/record.h"

namespace falbrix {

#define FALBRIX_HEADER_FIELDS(X)        \
    X(Int16, HeaderMark, 0, 2)          \
    X(RealArray, StopLossFactor, 2, 36) \
    X(RealArray, SaleFeeFactor, 38, 36) \
    X(Real, SumTaxCredit, 74, 6)        \
    X(Real, SumWithholdingTax, 80, 6)   \
    X(Real, SumFees, 86, 6)             \
    X(Real, SumIncome, 92, 6)           \
    X(Real, SumGainTaxable, 98, 6)      \
    X(Real, SumGainTaxFree, 104, 6)     \
    X(Real, Liquidity, 110, 6)          \
    X(Real, Capital, 116, 6)            \
    X(Real, MarketValue, 122, 6)        \
    X(Real, Gain, 128, 6)               \
    X(Real, RefMarketValue, 134, 6)     \
    X(Real, RefLiquidity, 140, 6)       \
    X(Real, RefCapital, 146, 6)         \
    X(Real, RefGain, 152, 6)            \
    X(Text, LastName, 158, 26)          \
    X(Text, FirstName, 184, 26)         \
    X(Text, Salutation, 210, 16)        \
    X(Text, Street, 226, 36)            \
    X(Text, PostCode, 262, 9)           \
    X(Text, Town, 271, 26)              \
    X(Text, PhonePrivate, 297, 16)      \
    X(Text, PhoneBusiness, 313, 16)     \
    X(Text, GiroAccount, 329, 16)       \
    X(Text, DepotNo, 345, 16)           \
    X(Text, BankName, 361, 16)          \
    X(Text, AccessCode, 377, 11)        \
    X(Text, RefDateText, 388, 10)       \
    X(Text, HeaderFileName, 398, 101)   \
    X(Text, TradeCurrency, 499, 5)      \
    X(Byte, AccessPrompt, 504, 1)

inline constexpr int kFactorSlots = 6;

class PortfolioHeader : public RecordImage<505> {
  public:
    FALBRIX_HEADER_FIELDS(FALBRIX_FIELD_ACCESSORS)

    static constexpr std::array kFields = {FALBRIX_HEADER_FIELDS(FALBRIX_FIELD_INFO)};

    // The header of a new portfolio.
    static PortfolioHeader Defaults();

    // The access code as stored: its transformed bytes, not a readable text.
    std::string AccessCodeBytes() const { return RawTextAt(kAccessCodeOffset, 11); }
    void SetAccessCodeBytes(std::string_view raw) { SetRawTextAt(kAccessCodeOffset, 11, raw); }
};

static_assert(FieldsTile(PortfolioHeader::kFields, PortfolioHeader::kSize));
static_assert(sizeof(PortfolioHeader) == 505);

// The stored form of "no access code".
inline constexpr std::string_view kDefaultAccessCode = "qomzu";

}  // namespace falbrix
