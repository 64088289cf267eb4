// The single-position analysis: one position explained in eleven lines,
// either how its purchase cost, its sale value today and its gross return
// come about, or its price history with target and stop prices; and the
// line that names the position. Columns line up in a fixed-pitch font.
#pragma once

#include <array>
#include <string>

#include "arithmetic/valuation.h"
#include "data/position.h"

namespace falbrix {

enum AnalysisPage : int {
    kAnalysisPurchaseAndSale = 1,  // "Kauf- und Verkauf"
    kAnalysisHighsAndLows = 2,     // "Höchst- und Tiefstwerte"
};

struct PositionAnalysis {
    std::string identity;               // pieces, title, purchase date, currency
    std::array<std::string, 11> lines;  // the page's lines, top to bottom
};

// The analysis of r on `page` (any other number is page 1), valued at
// today's rate of its currency, with the portfolio's sale-fee factor of its
// kind and its trade currency. Options are priced per piece like shares;
// the bond kinds in percent of the nominal.
PositionAnalysis AnalysisOf(const Position& r, const Valuation& valuation, int page);

}  // namespace falbrix
