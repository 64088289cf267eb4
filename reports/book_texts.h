// The number forms of the book dialogs (balance, sums, transaction balance).
#pragma once

#include <string>
#include <string_view>

#include "data/numbers.h"

namespace falbrix {

// An amount with two decimals and no blank, then the trade currency: "-75.00 DM".
inline std::string AmountText(double amount, std::string_view currency) {
    return CompactText(amount, 10, 2) + " " + std::string(currency);
}

// A percentage with two decimals and no blank, then `suffix` (" % " in the
// balance, " %" in the transaction balance).
inline std::string PercentText(double percent, std::string_view suffix) {
    return CompactText(percent, 10, 2) + std::string(suffix);
}

}  // namespace falbrix
