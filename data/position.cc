/*
 * Builds new positions from purchase input, orders positions within a list, and measures how long
 * one was held. The order looks only at kind and title; the holding time runs between the purchase
 * and current dates, which FromPurchaseInput sets equal.
 */
#include "data/position.h"

namespace falbrix {

Position Position::FromPurchaseInput(const Position& input) {
    Position p;  // all zero: the sums, fees of sale, limit fees, marks and spares
    // The widths repeat those of the field table, so a field resized there must be changed here
    // too.
    p.SetRawTextAt(kTitleOffset, 17, input.RawTextAt(kTitleOffset, 17));
    p.SetRawTextAt(kTitle2Offset, 17, input.RawTextAt(kTitle2Offset, 17));
    p.SetRawTextAt(kBankOffset, 17, input.RawTextAt(kBankOffset, 17));
    p.SetRawTextAt(kSecurityNoOffset, 9, input.RawTextAt(kSecurityNoOffset, 9));
    const std::string purchaseDate = input.RawTextAt(kPurchaseDateOffset, 9);
    p.SetRawTextAt(kPurchaseDateOffset, 9, purchaseDate);
    p.SetRawTextAt(kInterestDateOffset, 9, input.RawTextAt(kInterestDateOffset, 9));
    p.SetRawTextAt(kMaturityDateOffset, 9, input.RawTextAt(kMaturityDateOffset, 9));

    // Amounts are copied as stored bytes: they already are Real48 values.
    const auto copyReal = [&](std::size_t to, std::size_t from) {
        // Copying the 6 stored bytes avoids a conversion to double and back.
        std::memcpy(p.bytes_.data() + to, input.bytes_.data() + from, 6);
    };
    for (std::size_t offset :
         {kNominalOffset, kPurchasePriceOffset, kPurchaseRateOffset, kPurchaseFeesOffset,
          kTargetPriceOffset, kStopPriceOffset, kInterestRateOffset, kAccruedInterestOffset})
        copyReal(offset, offset);
    p.SetCurrencyIndex(input.CurrencyIndex());
    p.SetKind(input.Kind());

    // A purchase at 120 starts with high, low, reference and current price all at 120, so later
    // prices have a base to compare with.
    for (std::size_t offset :
         {kHighPriceOffset, kLowPriceOffset, kRefPriceOffset, kCurrentPriceOffset})
        copyReal(offset, kPurchasePriceOffset);
    copyReal(kRefRateOffset, kPurchaseRateOffset);
    copyReal(kCurrentRateOffset, kPurchaseRateOffset);
    copyReal(kRefAccruedInterestOffset, kAccruedInterestOffset);
    for (std::size_t offset :
         {kHighDateOffset, kLowDateOffset, kRefDateOffset, kCurrentDateOffset, kSpareDateOffset})
        p.SetRawTextAt(offset, 9, purchaseDate);
    return p;
}

bool ComesAfter(const Position& a, const Position& b) {
    // Kind decides first: a bond (2) comes after a share (0) whatever their titles.
    if (a.Kind() != b.Kind()) return a.Kind() > b.Kind();
    return std::memcmp(a.Bytes().data() + Position::kTitleOffset,
                       b.Bytes().data() + Position::kTitleOffset, 17) > 0;
}

int HoldingDays(const Position& position) {
    return HoldingDays(position.PurchaseDateBytes(), position.CurrentDateBytes());
}

HoldingPeriod HoldingMonths(const Position& position) {
    return HoldingMonths(position.PurchaseDateBytes(), position.CurrentDateBytes());
}

}  // namespace falbrix
