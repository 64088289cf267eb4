// The data of the charts of the GRAFIK window and of `falbrix-cli chart`,
// one function per chart. Values come from the figures the lists show
// (MarketValueTermOf as the totals add it, the gain of the list's view
// "Gewinn"), so a chart and a list never disagree.
#pragma once

#include <optional>
#include <string_view>

#include "arithmetic/valuation.h"
#include "data/portfolio.h"
#include "platform/chart.h"

namespace falbrix::reports {

inline constexpr std::string_view kNoPositionsNotice = "Keine Wertpapiere im Depot!";
inline constexpr std::string_view kNoPositiveValueNotice = "Kein positiver Depotwert";
// A pie by position shows at most this many parts before "Übrige".
inline constexpr std::size_t kMostPieParts = 40;

enum class ChartChoice { ByPosition, ByKind, ByCurrency, Gains, PriceRanges };

// The structure by position: one part per position in list order (with
// more than 40, the 39 largest in list order and "Übrige"), then
// "Liquidität" when it is above 0. The liquidity is the valuation's header's.
platform::Chart StructureByPosition(const PositionList& positions, const Valuation& valuation);
// "Aktien", "Optionen", "Renten", "Nullkupon", kinds without positions left out.
platform::Chart StructureByKind(const PositionList& positions, const Valuation& valuation);
// The currencies' names from the table, in table order.
platform::Chart StructureByCurrency(const PositionList& positions, const Valuation& valuation);
// The gain of each position, best first; equal gains keep the list order.
platform::Chart GainsByPosition(const PositionList& positions, const Valuation& valuation);
// The prices of each position, in list order.
platform::Chart PriceRangesOf(const PositionList& positions, const Valuation& valuation);

platform::Chart ChartOf(ChartChoice choice, const PositionList& positions,
                        const Valuation& valuation);

// The names of `falbrix-cli chart --kind`: posten, gattung, waehrung, gewinn, spanne.
std::optional<ChartChoice> ChartChoiceNamed(std::string_view name);

}  // namespace falbrix::reports
