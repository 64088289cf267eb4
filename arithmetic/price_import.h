// The import of a price list into a portfolio: the rows of data/price_file.h
// matched to the positions by WKN, converted to each position's currency and
// booked as the price walk books a typed price. Everything is decided before
// anything is booked; a file that could not be read books nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "data/currency_table.h"
#include "data/portfolio.h"
#include "data/price_file.h"
#include "data/security_id.h"

namespace falbrix {

// What happened to one row worth telling the user.
enum class RowOutcome {
    kPriceMissing,
    kPriceUnreadable,
    kDateUnreadable,
    kIsinCheckDigit,   // an ISIN whose check digit is wrong
    kIsinWithoutWkn,   // a valid ISIN that carries no German WKN
    kNoPosition,       // no position with that WKN
    kCurrencyUnknown,  // the row's currency or the conversion is unknown
    kPriceNotPositive,
    kPriceOutOfRange,  // no Real48 holds it (after conversion), or it would be stored as 0
    kDateAfterToday,   // a row dated after today
    kBeforePurchase,   // dated before the purchase of a position of that WKN
    kOverridden,       // the same WKN again in a later row of the same date, which was used
    kOutdated,         // the same WKN again in a row with a newer date, which was used
    kConverted,        // used, converted from the row's currency (a note)
};

struct RowNote {
    int line = 0;
    RowOutcome outcome = RowOutcome::kNoPosition;
    std::string identifier;  // the WKN or ISIN of the row
    std::string detail;      // the currency, the later line, the price or date text
};

struct PriceImportSummary {
    PriceFileError fileError = PriceFileError::kNone;
    std::vector<std::string> columnsFound;  // with kNoColumns
    std::string ambiguousPrice;             // with kNumbersAmbiguous: a price read both ways
    int positionsPriced = 0;
    // By line; of a long list only the first kKeptNotes, the rest counted.
    std::vector<RowNote> notes;
    std::size_t notesLeftOut = 0;
    // The progress hook stopped the import before anything was booked.
    bool cancelled = false;
};

inline constexpr std::size_t kKeptNotes = 1000;

// Books the good rows of `file` into `content`'s positions. `currencies`
// gives the rates; the row's date, else today, is the date of a new high or
// low. CurrentDate stays as it is, as with the price walk. Of the rows for
// one WKN the one with the newest date is booked. Where the file leaves its
// number form open, the form that keeps every price within a factor of 100
// of its position's price is taken; where that decides nothing either, the
// file is refused (kNumbersAmbiguous). `progress` is called as the rows go
// by, counted over every pass the import makes; when it returns false the
// import ends with `cancelled` and nothing booked. A file that changed since
// it was read (kChanged) or can no longer be read books nothing either.
PriceImportSummary ImportPrices(const PriceFile& file, PortfolioFileContent& content,
                                const CurrencyTable& currencies,
                                const PriceProgress& progress = {});

// The summary in the user's words: the count line, then one line per note,
// at most `maxNotes` of them and a line for the rest; for a file that could
// not be read its one message.
std::vector<std::string> PriceImportText(const PriceImportSummary& summary, int maxNotes = 20);

}  // namespace falbrix
