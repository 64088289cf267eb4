// The year-end evaluation: the six running sums and the positions' tax
// fields go to zero, and the capital is re-based on the current depot value.
#pragma once

#include <string>
#include <string_view>

#include "data/currency_table.h"
#include "data/portfolio.h"

namespace falbrix {

// The texts of the year-end command.
inline constexpr std::string_view kYearEndCaption = "Jahresendauswertung";
inline constexpr std::string_view kYearEndNoPositions = "Keine Wertpapiere im Depot!";
inline constexpr std::string_view kYearEndWarning =
    "Achtung, bei der Jahresend- auswertung werden die Depot- Summen für Spesen, Dividende, "
    "Körperschaftssteuer, Gewinne, usw. auf 0 zurückgesetzt.";
inline constexpr std::string_view kYearEndQuestion =
    "Soll eine Jahresendauswertung durchgeführt werden ?";

// The closing message: the fixed text, then the new capital right-aligned
// in ten characters with two decimals, leading blanks included.
std::string YearEndDoneMessage(double capital);

// Sums and tax fields to 0, totals recomputed for today, Capital and
// RefCapital := MarketValue + Liquidity. Income, fees, prices, the other
// references and the sold records stay. Leaves the cursor on the last position.
void YearEndReset(Portfolio& portfolio, const CurrencyTable& currencies);

}  // namespace falbrix
