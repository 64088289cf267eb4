/*
 * Converts portfolios and currency tables from one home currency to another by the fixed Euro
 * rates of the replaced currencies. For a portfolio, each record's list of field units decides
 * whether a field is divided, rounded to the cent or left alone; for a table, every foreign row is
 * rescaled and row 0, the home currency, is renamed. ConvertToEuro does not look whether the
 * content is already in Euro, so a second call would divide again. Codes are compared through
 * NormalCode and IsoCodeOf, because one currency can be written in several ways.
 */
#include "arithmetic/euro.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "data/field_units.h"

namespace falbrix {

namespace {

struct ReplacedCurrency {
    double unitsPerEuro;
    std::string_view codes[4];  // the program's code first, then ISO and other usual ones
};

constexpr ReplacedCurrency kReplaced[] = {
    {1.95583, {"DM", "DEM"}},        {13.7603, {"ÖS", "ATS", "OES"}},
    {6.55957, {"FF", "FRF"}},        {166.386, {"SP", "ESP", "PTA", "PTS"}},
    {1936.27, {"IL", "ITL", "LIT"}}, {2.20371, {"HG", "NLG", "HFL"}},
    {40.3399, {"BF", "BEF", "BFR"}},
};

// Different spellings of a replaced currency meet through their rate: "DM" and "DEM" both give
// 1.95583. This needs every rate in kReplaced to be distinct.
bool SameCurrency(std::string_view a, std::string_view b) {
    const std::string na = NormalCode(a);
    if (na == NormalCode(b)) return true;
    const auto units = UnitsPerEuro(a);
    return units && units == UnitsPerEuro(b);
}

// The nearest Real48 of the exact quotient x / c (c > 0). x / c rounded to a
// double can land exactly halfway between two Real48 values although the
// exact quotient does not; the remainder then says which way to go.
double Quotient(double x, double c) {
    double q = x / c;
    // A double has 52 fraction bits and a Real48 has 39, so 13 are dropped on storing. Only the
    // top one set means exactly halfway.
    constexpr std::uint64_t kDropped = (std::uint64_t{1} << 13) - 1;  // bits a Real48 lacks
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 12;
    if ((std::bit_cast<std::uint64_t>(q) & kDropped) == kHalf) {
        // fma yields x - q * c without an intermediate rounding. Its sign tells on which side of q
        // the exact quotient lies, and one step that way breaks the tie; with a remainder of 0 the
        // tie is real and q stays.
        const double remainder = std::fma(-q, c, x);
        if (remainder > 0) q = std::nextafter(q, INFINITY);
        if (remainder < 0) q = std::nextafter(q, -INFINITY);
    }
    return q;
}

// A price times its rate gives home currency, so only one of them may be divided: the price of a
// home position, the rate of a foreign one. With c = 1.95583 a home share at 100 becomes about
// 51.13, while a foreign one at 50 with rate 1.8 keeps its 50 and gets a rate of about 0.9203.
template <class Record, class Units>
void ConvertFields(Record& record, const Units& units, double c, bool home, bool bond) {
    for (const FieldUnitInfo& field : units) {
        const std::size_t at = field.offset;
        bool divide = false;
        switch (field.unit) {
            case FieldUnit::kHomeAmount:
                record.SetRealAt(at, RoundToCent(record.RealAt(at) / c));
                break;
            case FieldUnit::kNominal:
                // The federal bonds were redenominated per holding, to the
                // cent; more digits would only run over the nominal's column.
                if (home && bond) record.SetRealAt(at, RoundToCent(record.RealAt(at) / c));
                break;
            case FieldUnit::kSecurityPrice:
                // A bond's price is a percentage of its nominal and holds in either currency.
                divide = home && !bond;
                break;
            case FieldUnit::kRate:
                divide = !home;
                break;
            case FieldUnit::kPercentOrFactor:
            case FieldUnit::kNoAmount:
                break;
        }
        if (divide) record.SetRealAt(at, Quotient(record.RealAt(at), c));
    }
}

void ConvertList(PositionList& list, double c) {
    for (int i = 0; i < list.Count(); ++i) {
        Position& p = list.MutableAt(i);
        const bool home = CurrencyTable::ValidRow(p.CurrencyIndex()) == 0;
        ConvertFields(p, kPositionUnits, c, home, p.IsBondKind());
    }
}

}  // namespace

std::optional<double> UnitsPerEuro(std::string_view code) {
    const std::string normal = NormalCode(code);
    for (const ReplacedCurrency& currency : kReplaced) {
        // Rows with fewer than four codes end in empty views. Without the test for them an empty
        // code would match the first row and get its rate.
        for (std::string_view known : currency.codes) {
            if (!known.empty() && known == normal) return currency.unitsPerEuro;
        }
    }
    return std::nullopt;
}

// Halves go away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13. The work is done on the
// magnitude, and the sign is put back at the end.
double RoundToCent(double x) {
    const double a = std::fabs(x);
    // Beyond 2^52 cents n + 0.5 is no longer exact; no Real48 amount there has cents anyway.
    if (!(a * 100.0 < 0x1p52)) return x;
    // n = floor(a * 100) on the exact product: fma rounds a * 100 - n once,
    // so its sign is exact.
    double n = std::floor(a * 100.0);
    while (n > 0 && std::fma(a, 100.0, -n) < 0) n -= 1;
    while (std::fma(a, 100.0, -(n + 1)) >= 0) n += 1;
    if (std::fma(a, 100.0, -(n + 0.5)) >= 0) n += 1;
    // Without this a small negative amount such as -0.001 would come back as -0.0.
    if (n == 0) return 0.0;
    return std::copysign(n / 100.0, x);
}

// c is the old home currency's units per Euro and must not be 0. The currency table is not part of
// this and has to be converted with the same c.
void ConvertToEuro(PortfolioFileContent& content, double c) {
    ConvertFields(content.portfolio.header, kHeaderUnits, c, true, false);
    content.portfolio.header.SetTradeCurrency(kEuroCode);
    ConvertList(content.portfolio.positions, c);
    ConvertList(content.transactions, c);
}

bool ConvertCurrencyTableToEuro(CurrencyTable& table, double c, std::string_view oldHomeCode) {
    // Refuses, with nothing changed, when the old home is already the Euro or row 0 holds another
    // currency. After a conversion row 0 is the Euro, so a repeated call cannot divide twice.
    if (SameCurrency(oldHomeCode, kEuroCode) || !SameCurrency(table.Code(0), oldHomeCode))
        return false;
    table.SetName(0, "Euro");
    table.SetCode(0, kEuroCode);
    table.SetRate(0, 1.0);
    for (int row = 1; row < kCurrencyRows; ++row) {
        const auto units = UnitsPerEuro(table.Code(row));
        // A replaced currency gets its fixed rate whatever the table held: 1 / 6.55957, about
        // 0.1524, for the franc. Other rows are rescaled from their own rate.
        table.SetRate(row, units ? Quotient(1.0, *units) : Quotient(table.Rate(row), c));
    }
    return true;
}

namespace {

// Units of `code` per EUR for the Euro itself and the currencies it replaced.
std::optional<double> FixedUnitsPerEuro(std::string_view code) {
    if (IsoCodeOf(code) == kEuroCode) return 1.0;
    return UnitsPerEuro(code);
}

bool SameHome(std::string_view a, std::string_view b) {
    const std::string isoA = IsoCodeOf(a);
    return isoA.empty() ? NormalCode(a) == NormalCode(b) : isoA == IsoCodeOf(b);
}

// May return the caller's own text, so the result must not outlive `code`.
std::string_view HomeRowName(std::string_view code) {
    const std::string iso = IsoCodeOf(code);
    if (iso == "DEM") return "Deutsche Mark";
    if (iso == "ATS") return "Öst. Schilling";
    if (iso == kEuroCode) return "Euro";
    return code;
}

}  // namespace

TableMatch MatchTableToHome(CurrencyTable& table, std::string_view tradeCurrency) {
    const std::string tableHome = table.Code(0);
    // A damaged header's currency names nothing to convert to.
    if (SameHome(tableHome, tradeCurrency) || IsoCodeOf(tradeCurrency).empty())
        return TableMatch::kSame;
    const auto from = FixedUnitsPerEuro(tableHome);
    const auto to = FixedUnitsPerEuro(tradeCurrency);
    // Without a fixed rate on both sides the table stays as it was.
    if (!from || !to) return TableMatch::kNoFixedRate;
    if (*to == 1.0) {
        // The result can be ignored: tableHome was read from row 0 and is not the Euro here, so
        // neither reason to refuse applies.
        ConvertCurrencyTableToEuro(table, *from, tableHome);
        return TableMatch::kConverted;
    }
    for (int row = 1; row < kCurrencyRows; ++row) {
        const auto units = FixedUnitsPerEuro(table.Code(row));
        // Example from Euro to mark: a rate of 0.92 becomes 0.92 * 1.95583, about 1.799, and the
        // French franc gets 1.95583 / 6.55957, about 0.298.
        table.SetRate(row, units ? Quotient(*to, *units) : Quotient(table.Rate(row) * *to, *from));
    }
    table.SetName(0, HomeRowName(tradeCurrency));
    table.SetCode(0, tradeCurrency);
    table.SetRate(0, 1.0);
    return TableMatch::kConverted;
}

std::optional<std::string> TradeCurrencyOfTable(const CurrencyTable& table) {
    // Both sides go through IsoCodeOf, so a table with "ATS" gives the program's "ÖS". A code that
    // is not recognised is empty there and matches none of the four.
    for (const char* trade : {"DM", "ÖS", "SFR", "EUR"})
        if (IsoCodeOf(trade) == IsoCodeOf(table.Code(0))) return std::string(trade);
    return std::nullopt;
}

// Blanks inside the code go too: " us $" becomes "US$". The cast is needed because toupper is
// undefined for negative char values.
std::string NormalCode(std::string_view code) {
    std::string normal;
    for (char ch : code)
        if (ch != ' ' && ch != '\t')
            normal += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // toupper leaves the UTF-8 "ö" of "öS" alone.
    for (std::size_t at; (at = normal.find("\xC3\xB6")) != std::string::npos;)
        normal.replace(at, 2, "\xC3\x96");
    return normal;
}

std::string EuroRateText(double rate) {
    char buffer[32];
    // Six significant digits show the fixed rates in full, such as 1,95583 and 1936,27.
    std::snprintf(buffer, sizeof buffer, "%.6g", rate);
    std::string text(buffer);
    for (char& ch : text)
        if (ch == '.') ch = ',';
    return text;
}

std::string IsoCodeOf(std::string_view code) {
    static constexpr std::pair<std::string_view, std::string_view> kProgramCodes[] = {
        {"US$", "USD"}, {"AU$", "AUD"}, {"CA$", "CAD"},       {"YEN", "JPY"}, {"BP", "GBP"},
        {"SFR", "CHF"}, {"DM", "DEM"},  {"\xC3\x96S", "ATS"}, {"FF", "FRF"},  {"SP", "ESP"},
        {"IL", "ITL"},  {"HG", "NLG"},  {"BF", "BEF"},        {"EURO", "EUR"}};
    const std::string normal = NormalCode(code);
    // Looked up before the three-letter test, because "SFR" and "YEN" would pass that as ISO codes
    // themselves. Other three-letter codes are accepted without a check that they exist; anything
    // else gives an empty string.
    for (const auto& [program, iso] : kProgramCodes)
        if (normal == program) return std::string(iso);
    const bool iso = normal.size() == 3 && std::all_of(normal.begin(), normal.end(),
                                                       [](char c) { return c >= 'A' && c <= 'Z'; });
    return iso ? normal : std::string();
}

}  // namespace falbrix
