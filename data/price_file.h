// The reading of a price list as banks and price portals export it: the
// header row found among the lines around it, the separator, the number
// form and the encoding found per file, every row after the header with its
// line number. What the rows mean for a portfolio is arithmetic/price_import.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace falbrix {

// A file larger than this is refused before it is read; real price lists
// are far smaller.
inline constexpr std::uintmax_t kMaxPriceFileBytes = 64u << 20;

enum class PriceFileError {
    kNone,
    kUnreadable,  // cannot be opened or read
    kTooLarge,    // above kMaxPriceFileBytes
    kEmpty,       // no bytes, or only blanks and line ends
    kBinary,      // holds a NUL byte
    kNoColumns,   // no row names an identifier and a price column
};

// Why the reader could not take a row's price or date.
enum class RowProblem {
    kNone,
    kPriceMissing,     // empty or "--"
    kPriceUnreadable,  // not a number in the file's form
    kDateUnreadable,   // a date cell that is none of the three forms
};

struct PriceRow {
    int line = 0;     // the file's line the row begins on, counted from 1
    std::string wkn;  // the cells as written, blanks around them removed
    std::string isin;
    std::string priceText;
    double price = 0;  // when problem is kNone
    std::string date;  // TT.MM.JJ, or empty when the row has none
    std::string currency;
    RowProblem problem = RowProblem::kNone;
};

struct PriceFile {
    PriceFileError error = PriceFileError::kNone;
    // With kNoColumns: the cells of the row that looked most like a header.
    std::vector<std::string> columnsFound;
    char separator = ';';
    bool germanNumbers = true;  // "1.234,56" rather than "1,234.56"
    int headerLine = 0;
    // The rows after the header with an identifier; rows without one
    // (blank lines, totals) are left out.
    std::vector<PriceRow> rows;
};

// The file's bytes as they are on disk (cp1252 or UTF-8, with or without BOM).
PriceFile ParsePriceFile(std::string_view bytes);

// The same from a file; refuses a file above kMaxPriceFileBytes unread.
PriceFile ReadPriceFile(const std::string& path);

// A date cell as TT.MM.JJ: TT.MM.JJJJ, TT.MM.JJ or JJJJ-MM-TT, a time after
// it ignored. nullopt when it is none of them or no calendar date.
std::optional<std::string> PriceDateText(std::string_view cell);

// A price cell in the German ("1.234,56") or English ("1,234.56") form.
std::optional<double> ReadPriceNumber(std::string_view cell, bool german);

}  // namespace falbrix
