// The reading of a price list as banks and price portals export it: the
// header row found among the lines around it, the separator, the number
// form, the date order and the encoding found per file, every row after the
// header with its line number. The rows are handed out one at a time from
// the file's text, so that a long list costs little more than its bytes.
// What the rows mean for a portfolio is arithmetic/price_import.h.
#pragma once

#include <cstdint>
#include <functional>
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
    kUnreadable,        // cannot be opened or read
    kTooLarge,          // above kMaxPriceFileBytes
    kEmpty,             // no bytes, or only blanks and line ends
    kBinary,            // holds a NUL byte
    kNoColumns,         // no row names an identifier and a price column
    kNumbersAmbiguous,  // set by the import: neither number form could be told
};

// Why the reader could not take a row's price or date.
enum class RowProblem {
    kNone,
    kPriceMissing,     // empty or "--"
    kPriceUnreadable,  // not a number in the file's form
    kDateUnreadable,   // a date cell that is none of the forms
};

struct PriceRow {
    int line = 0;     // the file's line the row begins on, counted from 1
    std::string wkn;  // the cells as written, blanks around them removed
    std::string isin;
    std::string priceText;
    double price = 0;      // when problem is kNone
    std::string dateText;  // the date cell as written
    std::string date;      // TT.MM.JJ, or empty when the row has none
    std::string currency;
    RowProblem problem = RowProblem::kNone;
};

// Columns counted from 0; -1 for none.
struct PriceColumns {
    int wkn = -1, isin = -1, price = -1, date = -1, currency = -1;
    bool Complete() const { return (wkn >= 0 || isin >= 0) && price >= 0; }
};

// What the user settled where the file does not tell.
struct PriceReadOptions {
    std::optional<bool> germanNumbers;  // "1.234,56" (true) or "1,234.56"
    // The identifier, price, date and currency columns instead of a header.
    std::optional<PriceColumns> columns;
};

struct PriceFile {
    PriceFileError error = PriceFileError::kNone;
    // With kNoColumns: the cells of the row that looked most like a header.
    std::vector<std::string> columnsFound;
    char separator = ';';
    // "1.234,56" rather than "1,234.56"; nullopt when neither a cell nor a
    // header tells and some price reads differently in the two forms.
    std::optional<bool> germanNumbers;
    // Dates with slashes: day first ("30/4/19") or month first ("4/30/19");
    // nullopt when no such date tells, then the number form decides.
    std::optional<bool> dayFirst;
    int headerLine = 0;  // 0 when the columns were chosen and no row looked like a header
    PriceColumns columns;
    // The cells of the header, else of the row that looks most like one,
    // else of the first row: what the user chooses columns from.
    std::vector<std::string> headerCells;

    // The file as UTF-8 and where its data rows begin: what ForEachPriceRow reads.
    std::string text;
    std::size_t dataStart = 0;
    int dataLine = 1;
};

// The file's bytes as they are on disk (cp1252 or UTF-8, with or without BOM).
PriceFile ParsePriceFile(std::string_view bytes, const PriceReadOptions& options = {});

// The same from a file; refuses a file above kMaxPriceFileBytes unread.
PriceFile ReadPriceFile(const std::string& path, const PriceReadOptions& options = {});

// Hands each row after the header that has an identifier to `visit`, its
// price read in the given form (blank lines and rows without identifier are
// left out). The row is reused between calls.
void ForEachPriceRow(const PriceFile& file, bool germanNumbers,
                     const std::function<void(const PriceRow&)>& visit);
// The same in the file's own form (German where it is undecided).
void ForEachPriceRow(const PriceFile& file, const std::function<void(const PriceRow&)>& visit);

// Every row at once, for small files and tests.
std::vector<PriceRow> PriceRows(const PriceFile& file);

// A date cell as TT.MM.JJ: TT.MM.JJJJ, TT.MM.JJ, JJJJ-MM-TT or with slashes
// in the given order, two- or four-digit years, a time after it ignored.
// nullopt when it is none of them or no calendar date.
std::optional<std::string> PriceDateText(std::string_view cell, bool dayFirst = true);

// A price cell in the German ("1.234,56") or English ("1,234.56") form.
std::optional<double> ReadPriceNumber(std::string_view cell, bool german);

}  // namespace falbrix
