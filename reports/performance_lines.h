// The returns of the depot as text: the daily series one line a day, and a
// price history one line a price, as `falbrix-cli performance --series` and
// `history` print them and the windows list them.
#pragma once

#include <string>
#include <vector>

#include "arithmetic/performance.h"
#include "data/price_archive.h"

namespace falbrix {

// "TT.MM.JJ;VALUE;INVESTED;INDEX", value and invested capital with 2
// decimals, the TTWROR index (1 before the period) with 6.
std::vector<std::string> PerformanceSeriesLines(const PerformanceSeries& series);

// "TT.MM.JJ;PRICE", the price with at least 2 decimals and as many more as
// it has (up to 6).
std::vector<std::string> PriceHistoryLines(const std::vector<ArchivedPrice>& prices);

// A price as those lines write it.
std::string PriceText(double price);

}  // namespace falbrix
