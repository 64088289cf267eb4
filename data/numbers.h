// The text forms of numbers: the column form shown in lists and reports, the
// compact form written into dialog fields, and the reading of typed numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace falbrix {

// Fixed-point text of x rounded to `decimals` places (halfway cases away from
// zero), right-aligned in `width` by leading blanks; never cut when longer.
// A negative x whose rounded text is zero is written without its "-": the
// remainder of a booking and its exact reversal shows as "0.00".
std::string FixedText(double x, int width, int decimals);

// Appends FixedText(x, width, decimals) to out. Values whose scaled form fits
// 52 bits are formatted with integer arithmetic: lists of thousands of lines
// are built from it.
void AppendFixedText(std::string& out, double x, int width, int decimals);

// The same text for any value, from the exact digits of printf: the slow
// path of AppendFixedText and the reference its tests compare with.
std::string ExactFixedText(double x, int width, int decimals);

// The decimals a nominal is shown with: none for a whole number, two for a
// face value (bonds) of whole cents, as the change to the Euro leaves it,
// `many` for any other (a fraction of shares).
int NominalDecimals(double nominal, bool faceValue, int many);

// FixedText without any blank.
std::string CompactText(double x, int width, int decimals);

// Deletes every blank of text.
std::string RemoveBlanks(std::string_view text);

// Replaces "," and ";" by "." in the first 16 characters of text.
void NormalizeDecimal(std::string& text);

// Reads a whole text as a number: leading blanks, optional sign, digits with
// at most one ".", optional exponent E/e with optional sign and digits in
// -63..63. ".5" and "5." are accepted; "." alone is not. Anything else gives
// nullopt. The caller shows the input error.
std::optional<double> ReadNumber(std::string_view text);

// How every dialog reads a number field: its text cut to the field's
// character limit, NormalizeDecimal, then ReadNumber.
std::optional<double> NumberEntry(std::string_view fieldText, std::size_t characterLimit);

}  // namespace falbrix
