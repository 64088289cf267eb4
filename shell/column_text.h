// Numbers in list columns, fast enough to fill the list of the largest
// portfolio in a few milliseconds.
#pragma once

#include <string>

namespace falbrix {

// Appends exactly FixedText(x, width, decimals) to out. Numbers whose scaled
// value fits 52 bits are formatted with integer arithmetic; any other falls
// back to FixedText itself.
void AppendFixedText(std::string& out, double x, int width, int decimals);

}  // namespace falbrix
