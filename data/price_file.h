// The reading of a price list as banks and price portals export it: the
// header row found among the lines around it, the separator, the number
// form, the date order and the encoding found per file, every row after the
// header with its line number. A list of many securities names each row's
// security; a price history (a date and a price column, no identifier) is
// one security's. The file is read in pieces through one bounded buffer, in
// passes: the first decides what a row needs, a later one hands the rows
// out one at a time, so that a list of a gigabyte takes a few megabytes.
// What the rows mean for a portfolio is arithmetic/price_import.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace falbrix {

// A file larger than this is refused before it is read: twenty years of
// daily prices of a few hundred securities.
inline constexpr std::uintmax_t kMaxPriceFileBytes = std::uintmax_t{1} << 30;

// A field beyond this (a quote without its closing quote, give or take the
// few KiB libcsv asks for ahead) makes the file no price list; every file
// of up to 64 MiB stays readable.
inline constexpr std::size_t kMaxPriceFieldBytes = std::size_t{64} << 20;

// The pieces a file is read in, unless PriceReadOptions says otherwise.
inline constexpr std::size_t kPricePieceBytes = std::size_t{1} << 20;

enum class PriceFileError {
    kNone,
    kUnreadable,        // cannot be opened or read
    kTooLarge,          // above kMaxPriceFileBytes
    kEmpty,             // no bytes, or only blanks and line ends
    kBinary,            // holds a NUL byte
    kNoColumns,         // no row names an identifier and a price column, nor a date and a price
    kNumbersAmbiguous,  // set by the import: neither number form could be told
    kSecurityUnknown,   // a price history whose security neither the caller nor its name gives
    kFieldTooLong,      // a field above kMaxPriceFieldBytes
    kChanged,           // set by the import: the file changed between the passes
    kCancelled,         // the reading's progress hook asked to stop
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
    // The WKN or ISIN of a price history; before the one its file name gives.
    std::string security;
    // The size of the pieces the bytes are read in; 0 for kPricePieceBytes.
    std::size_t pieceBytes = 0;
    // Called after every piece of the reading's passes over the whole file
    // with the bytes read of all in that pass; false stops the reading
    // (kCancelled).
    std::function<bool(std::uint64_t bytesRead, std::uint64_t bytesInAll)> progress;
};

// Where the rows of a PriceFile are read from, and what the first pass saw
// of the file, so that the row pass can tell that it changed since.
struct PriceSource {
    std::string path;                          // empty for bytes in memory
    std::shared_ptr<const std::string> bytes;  // the bytes of ParsePriceFile
    std::uint64_t size = 0;                    // the bytes the first pass read
    std::int64_t modifiedNs = 0;
    std::uint64_t device = 0, inode = 0;
    std::size_t pieceBytes = kPricePieceBytes;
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
    // A price history: every row is of `security`, the WKN or ISIN the
    // caller or the file's name gave (empty with kSecurityUnknown).
    bool singleSecurity = false;
    std::string security;
    // The rows ForEachPriceRow hands out, as the first pass counted them.
    std::size_t rowCount = 0;

    // What ForEachPriceRow reads: the source, its encoding, the byte and
    // the line its data rows begin at.
    PriceSource source;
    bool cp1252 = false;
    bool byteOrderMark = false;
    std::uint64_t dataStart = 0;
    int dataLine = 1;
};

// The file's bytes as they are on disk (cp1252 or UTF-8, with or without
// BOM); the PriceFile keeps a copy of them to read its rows from.
PriceFile ParsePriceFile(std::string_view bytes, const PriceReadOptions& options = {});

// The same from a file, whose name may name the security of a price
// history; refuses a file above kMaxPriceFileBytes unread. The rows are
// read from the file again when they are asked for.
PriceFile ReadPriceFile(const std::string& path, const PriceReadOptions& options = {});

// How a pass over the rows ended.
enum class PriceRowsEnd {
    kComplete,    // every row was handed out
    kStopped,     // the progress hook asked to stop
    kChanged,     // the file is not what the first pass read: shorter, longer or rewritten
    kUnreadable,  // a refused file, or one that can no longer be opened or read
};

// The rows handed out so far and those the pass goes through in all.
// Returns false to stop.
using PriceProgress = std::function<bool(std::size_t rowsRead, std::size_t rowsInAll)>;

// Called after every kPriceProgressRows rows.
inline constexpr std::size_t kPriceProgressRows = 4096;

// Hands each row after the header that has an identifier (of a history:
// a date or a price) to `visit`, its price read in the given form (blank
// lines and rows without identifier are left out). The row is reused
// between calls. Of a file that changed since it was read, the rows up to
// the first pass's size at most.
PriceRowsEnd ForEachPriceRow(const PriceFile& file, bool germanNumbers,
                             const std::function<void(const PriceRow&)>& visit,
                             const PriceProgress& progress = {});
// The same in the file's own form (German where it is undecided).
PriceRowsEnd ForEachPriceRow(const PriceFile& file,
                             const std::function<void(const PriceRow&)>& visit,
                             const PriceProgress& progress = {});

// Every row at once, for small files and tests.
std::vector<PriceRow> PriceRows(const PriceFile& file);

// A date cell as TT.MM.JJ: TT.MM.JJJJ, TT.MM.JJ, JJJJ-MM-TT or with slashes
// in the given order, two- or four-digit years, a time after it ignored.
// nullopt when it is none of them or no calendar date.
std::optional<std::string> PriceDateText(std::string_view cell, bool dayFirst = true);

// A price cell in the German ("1.234,56") or English ("1,234.56") form.
std::optional<double> ReadPriceNumber(std::string_view cell, bool german);

}  // namespace falbrix
