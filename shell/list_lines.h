// The text of the main list: the header line of each of the four views and
// the line of one position, columns aligned by character in a fixed-pitch
// font. Lines are UTF-8; widths count characters, not bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "arithmetic/position_figures.h"
#include "data/portfolio.h"

namespace falbrix {

enum ViewMode : int {
    kViewPurchase = 0,  // "Einkauf"
    kViewCurrent = 1,   // "Aktuell"
    kViewGain = 2,      // "Gewinn"
    kViewChange = 3,    // "Änderung"
};
inline constexpr int kViewCount = 4;

// The header text of a view; a view outside 0..3 is shown as view 0.
std::string_view ListHeader(int viewMode);

// Appends the line of p in the given view: the title padded to 15
// characters, the stop marker "!", the target marker "?", then six columns
// of values (view 2 also the kind letter): fields of the record and the
// position's figures (FiguresOf), computed afresh for every line.
void AppendLine(std::string& out, const Position& p, int viewMode, const Valuation& valuation);
std::string FormatLine(const Position& p, int viewMode, const Valuation& valuation);

// The lines of every position in list order.
std::vector<std::string> ListLines(const PositionList& positions, int viewMode,
                                   const Valuation& valuation);

}  // namespace falbrix
