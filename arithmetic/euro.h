// The change of a portfolio and of the currency table from a currency the
// Euro replaced (or from one whose rate the user types) to the Euro.
//
// c is the number of old units for 1 EUR. Everything in old units is
// divided by c, never multiplied by an inverse: the fixed rates are defined
// as units per EUR, and a multiplication by the rounded inverse would move
// amounts by cents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/currency_table.h"
#include "data/portfolio.h"

namespace falbrix {

inline constexpr std::string_view kEuroCode = "EUR";

// Units of `code` per EUR when the Euro replaced that currency, recognised by
// the program's codes ("DM", "ÖS", "FF", "SP", "IL", "HG", "BF") and the ISO
// ones ("DEM", "ATS", ...), case and surrounding blanks ignored; nullopt for
// any other currency.
std::optional<double> UnitsPerEuro(std::string_view code);

// The ISO code a currency code stands for, as a table row or a file names
// it: the program's codes (US$, Au$, Ca$, Yen, BP, SFR), the currencies the
// Euro replaced (DM -> DEM, ...), "Euro", and any three-letter code as it
// is; blanks and case ignored. Empty for any other code.
std::string IsoCodeOf(std::string_view code);

// A rate as the user reads it: six significant digits with the German
// decimal comma ("1,95583").
std::string EuroRateText(double rate);

// A code or identifier as it is compared: blanks and tabs left out, upper
// case ("öS" as "ÖS").
std::string NormalCode(std::string_view code);

// The fixed c of a trade currency: 1.95583 for "DM", 13.7603 for "ÖS";
// nullopt for "SFR", whose rate the user gives.
inline std::optional<double> OfficialRate(std::string_view tradeCurrency) {
    return UnitsPerEuro(tradeCurrency);
}

// The rates a user may give for a currency without a fixed one (SFR per
// EUR): a slip beyond them (an exponent, a lost decimal comma) would turn
// every amount of the portfolio and every rate of the shared table into
// nonsense, and the table is written at once.
inline constexpr double kMinGivenRate = 0.1;
inline constexpr double kMaxGivenRate = 10.0;
inline bool GivenRateInRange(double rate) {
    return rate >= kMinGivenRate && rate <= kMaxGivenRate;
}

// x rounded to the cent, halfway cases away from zero, decided on the exact
// binary value of x (2.675 is stored below 2.675 and gives 2.67).
double RoundToCent(double x);

// The held positions, the sold records and the header in Euro, following
// the field units of data/field_units.h: amounts in
// the home currency divided by c and rounded to the cent; home positions'
// prices (shares, options) divided by c, their nominal (bonds) divided by c
// and rounded to the cent; foreign
// positions' rates divided by c; all else unchanged. The trade currency
// becomes "EUR". The spare entries hold no figures and stay.
void ConvertToEuro(PortfolioFileContent& content, double c);

// Row 0 becomes "Euro", "EUR", rate 1; the rows of currencies the Euro
// replaced get their fixed rate 1 / units per EUR; every other row's rate is
// divided by c. Only while row 0 is still `oldHomeCode`: the table is shared
// by every portfolio of a folder, and a second portfolio's conversion must
// leave a converted table alone. Returns whether it converted.
bool ConvertCurrencyTableToEuro(CurrencyTable& table, double c, std::string_view oldHomeCode);

// Where a portfolio meets the folder's table: a portfolio is valued with the
// table in its own home currency, whatever currency the shared file is in.
enum class TableMatch {
    kSame,         // row 0 is the portfolio's trade currency already
    kConverted,    // converted at the fixed rates (a DM or ÖS table for a Euro
                   // portfolio, or the reverse)
    kNoFixedRate,  // one of the two has no fixed rate to the Euro (SFR): left as it is
};

// Makes `table` a table in `tradeCurrency`: row 0 that currency at rate 1,
// the currencies with a fixed rate to the Euro at it, every other row's rate
// carried over at the fixed rates of the two home currencies. A trade
// currency that no code names (a damaged header) leaves the table as it is.
// The caller keeps the result in memory: the file is shared by the folder.
TableMatch MatchTableToHome(CurrencyTable& table, std::string_view tradeCurrency);

// The trade currency ("DM", "ÖS", "SFR", "EUR") that row 0 of the table is,
// or nullopt for any other row 0.
std::optional<std::string> TradeCurrencyOfTable(const CurrencyTable& table);

}  // namespace falbrix
