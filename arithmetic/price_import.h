// The import of a price list into a portfolio: the rows of data/price_file.h
// matched to the positions by WKN, converted to each position's currency and
// booked as the price walk books a typed price; every dated row, of a held
// security or not, goes into the price archive as it stands. Everything is
// decided before anything is booked; a file that could not be read books
// nothing and archives nothing.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/currency_table.h"
#include "data/portfolio.h"
#include "data/price_archive.h"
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
    kArchiveNewer,     // the archive held a newer price of the WKN before this import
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
    // The archive: how many rows went in, and why none did when it failed
    // (the positions are booked all the same).
    bool archived = false;  // an archive was given
    std::size_t rowsArchived = 0;
    std::string archiveError;
    // Valid ISINs without a German WKN that no assignment names, for the
    // user to assign to a position.
    std::vector<std::string> unmatchedIsins;
    // The day each booked WKN's price was booked with (TT.MM.JJ).
    std::map<std::string, std::string> datesBooked;
    // The held WKNs the file gave a usable row for (booked, or kept back for
    // the archive's newer price or a later purchase), in order: what an
    // update from the internet counts as answered.
    std::vector<std::string> wknsFound;
};

// Where the rows of an import go beside the positions.
struct PriceArchiving {
    // Every dated row up to today (an undated one as today's); nullptr:
    // none. The import is one transaction of it.
    PriceArchive* archive = nullptr;
    // A price history file is archived as such whatever this says, unless
    // the rows came from the internet.
    PriceOrigin origin = PriceOrigin::kImport;
    // ISIN -> WKN, as the archive and the user assigned them: how a foreign
    // ISIN reaches its position. A row that names both a WKN and an ISIN
    // adds its pair to the archive.
    std::map<std::string, std::string> isins;
    // When not empty, the rows of these ISINs alone: the file read again
    // once they were assigned, the rest of it having been booked already.
    std::set<std::string> onlyIsins;
    // Another archive whose newer prices keep a position as well (the
    // folder's, read by a sealed portfolio); never written.
    PriceArchive* alsoNewer = nullptr;
    // When given, only these WKNs are booked (what an earlier source
    // answered is not booked again); the other rows are archived as ever.
    std::optional<std::set<std::string>> bookOnly;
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
//
// With an archive, the newest row of a WKN updates its positions unless the
// archive held a newer day of it before this import (an old list read after
// a newer one), and the older rows of a WKN are no notes: they are history.
PriceImportSummary ImportPrices(const PriceFile& file, PortfolioFileContent& content,
                                const CurrencyTable& currencies, const PriceProgress& progress = {},
                                const PriceArchiving& archiving = {});

// The summary in the user's words: the count line, then one line per note,
// at most `maxNotes` of them and a line for the rest; for a file that could
// not be read its one message.
std::vector<std::string> PriceImportText(const PriceImportSummary& summary, int maxNotes = 20);

}  // namespace falbrix
