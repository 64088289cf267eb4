// The unit of every Real48 field of the position record and of the header,
// kept beside their field tables for anything that changes every figure of
// one unit at once (the change to the Euro). A static_assert checks that
// each Real48 field is classified exactly once.
#pragma once

#include <array>
#include <cstddef>

#include "data/portfolio_header.h"
#include "data/position.h"

namespace falbrix {

// What a Real48 field measures.
enum class FieldUnit {
    kHomeAmount,     // money in the portfolio's home currency
    kNominal,        // pieces (shares, options) or face value (bonds) in the security's currency
    kSecurityPrice,  // per piece in the security's currency; bonds: percent of the nominal
    kRate,           // home units per unit of the security's currency
    kPercentOrFactor,
    kNoAmount,  // marks and reserved fields that hold no money
};

struct FieldUnitInfo {
    std::size_t offset;
    FieldUnit unit;
};

// True when every Real48 field (single or array) has exactly one unit and
// every unit entry names the offset of a Real48 field.
template <class Fields, class Units>
constexpr bool UnitsClassifyReals(const Fields& fields, const Units& units) {
    for (const FieldInfo& f : fields) {
        const bool real = f.type == FieldType::Real || f.type == FieldType::RealArray;
        int n = 0;
        for (const FieldUnitInfo& u : units) n += u.offset == f.offset ? 1 : 0;
        if (n != (real ? 1 : 0)) return false;
    }
    for (const FieldUnitInfo& u : units) {
        int n = 0;
        for (const FieldInfo& f : fields) n += f.offset == u.offset ? 1 : 0;
        if (n != 1) return false;
    }
    return true;
}

// In a sold record the current price and rate are those of the sale,
// SaleFees the fees paid and AccruedInterest the interest received.
inline constexpr std::array kPositionUnits = {
    FieldUnitInfo{Position::kNominalOffset, FieldUnit::kNominal},
    FieldUnitInfo{Position::kPurchasePriceOffset, FieldUnit::kSecurityPrice},
    FieldUnitInfo{Position::kPurchaseRateOffset, FieldUnit::kRate},
    FieldUnitInfo{Position::kPurchaseFeesOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{Position::kHighPriceOffset, FieldUnit::kSecurityPrice},
    FieldUnitInfo{Position::kLowPriceOffset, FieldUnit::kSecurityPrice},
    FieldUnitInfo{Position::kRefPriceOffset, FieldUnit::kSecurityPrice},
    FieldUnitInfo{Position::kRefRateOffset, FieldUnit::kRate},
    FieldUnitInfo{Position::kCurrentPriceOffset, FieldUnit::kSecurityPrice},
    FieldUnitInfo{Position::kCurrentRateOffset, FieldUnit::kRate},
    FieldUnitInfo{Position::kSaleFeesOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{Position::kIncomeOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{Position::kRefIncomeOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{Position::kWithholdingTaxOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{Position::kTaxCreditOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{Position::kReserved1Offset, FieldUnit::kNoAmount},
    FieldUnitInfo{Position::kTargetPriceOffset, FieldUnit::kSecurityPrice},
    FieldUnitInfo{Position::kStopPriceOffset, FieldUnit::kSecurityPrice},
    FieldUnitInfo{Position::kLimitFeesOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{Position::kMergeMarkOffset, FieldUnit::kNoAmount},
    FieldUnitInfo{Position::kSpare1Offset, FieldUnit::kNoAmount},
    FieldUnitInfo{Position::kSpare2Offset, FieldUnit::kNoAmount},
    FieldUnitInfo{Position::kSpare3Offset, FieldUnit::kNoAmount},
    FieldUnitInfo{Position::kInterestRateOffset, FieldUnit::kPercentOrFactor},
    FieldUnitInfo{Position::kAccruedInterestOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{Position::kRefAccruedInterestOffset, FieldUnit::kHomeAmount},
};

// The factors per kind; everything else is money in the home currency.
inline constexpr std::array kHeaderUnits = {
    FieldUnitInfo{PortfolioHeader::kStopLossFactorOffset, FieldUnit::kPercentOrFactor},
    FieldUnitInfo{PortfolioHeader::kSaleFeeFactorOffset, FieldUnit::kPercentOrFactor},
    FieldUnitInfo{PortfolioHeader::kSumTaxCreditOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kSumWithholdingTaxOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kSumFeesOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kSumIncomeOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kSumGainTaxableOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kSumGainTaxFreeOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kLiquidityOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kCapitalOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kMarketValueOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kGainOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kRefMarketValueOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kRefLiquidityOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kRefCapitalOffset, FieldUnit::kHomeAmount},
    FieldUnitInfo{PortfolioHeader::kRefGainOffset, FieldUnit::kHomeAmount},
};

static_assert(UnitsClassifyReals(Position::kFields, kPositionUnits));
static_assert(UnitsClassifyReals(PortfolioHeader::kFields, kHeaderUnits));

}  // namespace falbrix
