/*
 * Reads the rows of a price list, picks one price per WKN and books it on the held positions,
 * filing the rows in the price archive on the way. ImportPrices runs one pass over the file, or
 * two when the number form has to be found first by comparing with prices already held. During the
 * deciding pass the positions stay untouched: candidates gather in a map, archive rows in an open
 * transaction, remarks in a NoteKeeper. Booking starts after the pass has gone through and the
 * transaction is settled, so a stopped or changed file leaves the portfolio as it was.
 * PriceImportText turns the resulting summary into the German lines shown to the user.
 */
#include "arithmetic/price_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>

#include "arithmetic/bookings.h"
#include "arithmetic/euro.h"
#include "arithmetic/portfolio_history.h"
#include "data/dates.h"
#include "data/real48.h"

namespace falbrix {

namespace {

// The ISO code of a currency as the currency table or a file names it; a
// code no table knows stays as written, so that the row is reported.
std::string IsoCode(std::string_view code) {
    const std::string iso = IsoCodeOf(code);
    return iso.empty() ? NormalCode(code) : iso;
}

// Home units per unit of `iso`: its row of the table; the Euro in a
// portfolio of a currency it replaced, and such a currency in a Euro table,
// at the fixed rate.
std::optional<double> HomeUnitsPer(const std::string& iso, const CurrencyTable& table) {
    // The Euro row is remembered during the search because a currency the Euro replaced may have
    // no row of its own and is then derived from it.
    std::optional<double> euroRow;
    for (int row = 0; row < kCurrencyRows; ++row) {
        const std::string code = IsoCode(table.Code(row));
        const double rate = table.Rate(row);
        // Written as a negation so that a NaN rate is skipped along with zero and negative ones.
        if (!(rate > 0)) continue;
        if (code == iso) return rate;
        if (code == "EUR" && !euroRow) euroRow = rate;
    }
    // Reached when no row with a usable rate names the currency. For a Mark table whose home rate
    // is 1, one Euro is 1.95583 x 1 home units.
    if (iso == "EUR") {
        if (const auto units = UnitsPerEuro(table.Code(0)); units && table.Rate(0) > 0)
            return *units * table.Rate(0);
    } else if (const auto units = UnitsPerEuro(iso); units && euroRow) {
        // The inverse case: with a Euro row at 1, one Mark is 1 / 1.95583, about 0.5113 home
        // units.
        return *euroRow / *units;
    }
    return std::nullopt;
}

using IsinMap = std::map<std::string, std::string>;

// The WKN a row names, or the outcome that says why it names none. A
// foreign ISIN names the WKN it was assigned to.
std::optional<std::string> WknOf(const PriceRow& row, RowOutcome& outcome, std::string& shown,
                                 const IsinMap& isins) {
    std::string id = NormalCode(row.wkn);
    // Lists may carry an ISIN in the WKN column. Twelve characters starting with two letters are
    // taken for one and go through the ISIN path below; other text there is accepted as a WKN
    // without a further check.
    const bool looksIsin = id.size() == 12 && std::isalpha(static_cast<unsigned char>(id[0])) &&
                           std::isalpha(static_cast<unsigned char>(id[1]));
    if (!id.empty() && !looksIsin) {
        shown = id;
        return id;
    }
    if (id.empty()) id = NormalCode(row.isin);
    shown = id;
    // The check digit is tested before the assignments are looked up, so a mistyped ISIN is
    // reported as such and not as one without a WKN.
    if (!IsinCheckDigitValid(id)) {
        outcome = RowOutcome::kIsinCheckDigit;
        return std::nullopt;
    }
    // A German ISIN is "DE000", the six characters of the WKN and a check digit, so "DE000" +
    // "123456" + digit yields 123456. Other ISINs contain no WKN and need an assignment.
    if (id.compare(0, 5, "DE000") != 0) {
        if (const auto assigned = isins.find(id); assigned != isins.end()) return assigned->second;
        outcome = RowOutcome::kIsinWithoutWkn;
        return std::nullopt;
    }
    return id.substr(5, 6);
}

// A date TT.MM.JJ as a number that sorts as the dates do.
int DateKey(std::string_view date) {
    // 15 March 2024 becomes 20240315. Text that gives no day becomes 0 and so sorts before real
    // dates. The key is for comparing only: differences between keys are not numbers of days.
    const DateParts d = ParseDateText(date);
    return d.day == 0 ? 0 : ExpandYear(d.year) * 10000 + d.month * 100 + d.day;
}

// The row chosen so far for one WKN.
struct Chosen {
    int line = 0;
    // DateKey of the row, or today's key for a row without a date, so that undated rows compete
    // with dated ones as prices of today.
    int dateKey = 0;
    std::string date;                            // empty: today
    std::vector<std::pair<int, double>> prices;  // position index, price in its currency
};

// The notes of the first lines of a list, however long it is: the ones with
// the highest lines give way, and are counted.
class NoteKeeper {
  public:
    void Add(RowNote note) {
        ++sequence_;
        if (heap_.size() == kKeptNotes) {
            if (note.line >= heap_.front().first.line) {
                ++leftOut_;
                return;
            }
            std::pop_heap(heap_.begin(), heap_.end(), Later);
            heap_.pop_back();
            ++leftOut_;
        }
        heap_.emplace_back(std::move(note), sequence_);
        std::push_heap(heap_.begin(), heap_.end(), Later);
    }
    void Finish(PriceImportSummary& summary) {
        // sort_heap puts the notes in ascending order and ends the heap property, and the notes
        // are then moved out, so Finish has to come after the last Add.
        std::sort_heap(heap_.begin(), heap_.end(), Later);
        for (auto& [note, sequence] : heap_) summary.notes.push_back(std::move(note));
        summary.notesLeftOut = leftOut_;
    }

  private:
    static bool Later(const std::pair<RowNote, std::size_t>& a,
                      const std::pair<RowNote, std::size_t>& b) {
        // Notes on the same line keep the order in which they were added, which the heap alone
        // would not preserve.
        return a.first.line != b.first.line ? a.first.line < b.first.line : a.second < b.second;
    }
    std::vector<std::pair<RowNote, std::size_t>> heap_;
    std::size_t sequence_ = 0;
    std::size_t leftOut_ = 0;
};

// The identifier a row names, read as written.
std::string_view IdentifierCell(const PriceRow& row) {
    return row.wkn.empty() ? row.isin : row.wkn;
}

// Judges the form alone; whether the check digit holds is tested in WknOf.
bool LooksIsin(const std::string& id) {
    return id.size() == 12 && std::isalpha(static_cast<unsigned char>(id[0])) &&
           std::isalpha(static_cast<unsigned char>(id[1]));
}

// A total line or a note whose text fell into the identifier column: no
// ISIN, no position's WKN, and more than letters and digits.
bool IsNoSecurity(const PriceRow& row,
                  const std::unordered_map<std::string, std::vector<int>>& byWkn) {
    const std::string_view cell = IdentifierCell(row);
    const bool plain = std::all_of(cell.begin(), cell.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) != 0;
    });
    // An empty cell counts as plain too, since all_of holds for an empty range. Such a row, like a
    // mistyped WKN of letters and digits, goes on to the normal checks instead of being dropped
    // silently.
    if (plain) return false;
    const std::string id = NormalCode(cell);
    return !LooksIsin(id) && !byWkn.contains(id);
}

using WknIndex = std::unordered_map<std::string, std::vector<int>>;

// What the summary says of a pass over the rows that did not go through:
// false when the import ends here.
bool PassedThrough(PriceRowsEnd end, PriceImportSummary& summary) {
    // No price has been booked yet when this is asked, so a caller can simply return the summary
    // after false; an open archive transaction is its own to roll back.
    switch (end) {
        case PriceRowsEnd::kComplete:
            return true;
        case PriceRowsEnd::kStopped:
            summary.cancelled = true;
            return false;
        case PriceRowsEnd::kChanged:
            summary.fileError = PriceFileError::kChanged;
            return false;
        case PriceRowsEnd::kUnreadable:
            summary.fileError = PriceFileError::kUnreadable;
            return false;
    }
    return false;
}

// The progress of pass `pass` of `passes` over the rows, as one count.
PriceProgress PassProgress(const PriceProgress& progress, std::size_t pass, std::size_t passes) {
    // The returned function holds a reference to `progress`, which must outlive the pass. With two
    // passes over 100 rows, row 30 of the second is reported as 130 of 200. The callback's own
    // result is handed through.
    if (!progress) return {};
    return [&progress, pass, passes](std::size_t rowsRead, std::size_t rowsInAll) {
        return progress(pass * rowsInAll + rowsRead, passes * rowsInAll);
    };
}

// The form of an undecided file: the one under which every price of a held
// position lies within a factor of 100 of that position's price, if only
// one does. Sets the summary's error and example otherwise, or its end of
// the pass.
std::optional<bool> NumberFormByPrices(const PriceFile& file, const PositionList& positions,
                                       const WknIndex& byWkn, const IsinMap& isins,
                                       PriceImportSummary& summary, const PriceProgress& progress) {
    // Both forms start as possible and one contradicting price rules a form out for the whole
    // file. A held price of 5 and the text "1.234" give 1.234 in English and 1234 in German; 1234
    // is above 500, so German is out and the file is read as English.
    bool fits[2] = {true, true};  // English, German
    std::string example;
    const auto weigh = [&](const PriceRow& row) {
        const std::optional<double> forms[2] = {ReadPriceNumber(row.priceText, false),
                                                ReadPriceNumber(row.priceText, true)};
        // The first price that the two forms read differently is kept, to be quoted to the user if
        // the question stays open.
        if (forms[0] && forms[1] && *forms[0] != *forms[1] && example.empty())
            example = row.priceText;
        RowOutcome outcome{};
        std::string shown;
        const std::optional<std::string> wkn = WknOf(row, outcome, shown, isins);
        const auto held = wkn ? byWkn.find(*wkn) : byWkn.end();
        if (held == byWkn.end()) return;
        for (int index : held->second) {
            const double current = positions.At(index).CurrentPrice();
            // A position without a price above 0 gives no measure to compare with.
            if (!(current > 0)) continue;
            // A form that cannot read the text is not held against: only a value that was read and
            // lies too far off rules it out. The comparison uses the figures as they stand,
            // without converting currencies.
            for (int form = 0; form < 2; ++form)
                if (forms[form] && (*forms[form] > 100 * current || *forms[form] * 100 < current))
                    fits[form] = false;
        }
    };
    // The form passed here has no influence on the verdict, since `weigh` reads the price text
    // itself in both forms and ignores the row's parsed price.
    const PriceRowsEnd end = ForEachPriceRow(file, true, weigh, progress);
    if (!PassedThrough(end, summary)) return std::nullopt;
    // Equal flags mean no decision: either no held position contradicted a form, or both forms
    // were contradicted. The import then ends with the ambiguity error rather than a guess.
    if (fits[0] != fits[1]) return fits[1];
    summary.fileError = PriceFileError::kNumbersAmbiguous;
    summary.ambiguousPrice = example;
    return std::nullopt;
}

}  // namespace

PriceImportSummary ImportPrices(const PriceFile& file, PortfolioFileContent& content,
                                const CurrencyTable& currencies, const PriceProgress& progress,
                                const PriceArchiving& archiving) {
    PriceImportSummary summary;
    summary.fileError = file.error;
    if (file.error != PriceFileError::kNone) {
        summary.columnsFound = file.columnsFound;
        return summary;
    }
    PositionList& positions = content.portfolio.positions;
    // One WKN can stand for several positions, bought at different times for instance, so each
    // entry lists their indexes. The indexes stay valid because the import changes positions in
    // place and neither adds nor removes them.
    WknIndex byWkn;
    for (int i = 0; i < positions.Count(); ++i)
        byWkn[NormalCode(positions.At(i).SecurityNo())].push_back(i);

    std::optional<bool> german = file.germanNumbers;
    const std::size_t passes = german ? 1 : 2;
    // The assignment inside the condition stores the form that was found. When none was, the
    // summary already carries the reason, be it ambiguity, a stop or a file error.
    if (!german && !(german = NumberFormByPrices(file, positions, byWkn, archiving.isins, summary,
                                                 PassProgress(progress, 0, passes))))
        return summary;

    // What the archive held of the positions' securities before this import.
    PriceArchive* archive = archiving.archive;
    // Must be read before the first PutPrice: afterwards the rows of this very import would count
    // as known prices, and could make its own candidates look outdated.
    std::unordered_map<std::string, int> newestBefore;
    if (archive) {
        summary.archived = true;
        for (const auto& [wkn, indexes] : byWkn)
            for (PriceArchive* known : {archive, archiving.alsoNewer})
                if (known)
                    if (const auto day = known->NewestPriceDay(wkn)) {
                        // Of the two archives the later day counts, so a price newer in either one
                        // protects the position.
                        int& newest = newestBefore.try_emplace(wkn, *day).first->second;
                        newest = std::max(newest, *day);
                    }
        // Without a transaction the import goes on and books prices, but files nothing. A null
        // `archive` is the sign for this from here on.
        if (!archive->Begin()) {
            summary.archiveError = archive->LastError();
            archive = nullptr;
        }
    }
    // A file about a single security is recorded as a price history, unless the caller named an
    // origin other than a plain import.
    const PriceOrigin origin = file.singleSecurity && archiving.origin == PriceOrigin::kImport
                                   ? PriceOrigin::kHistoryFile
                                   : archiving.origin;
    const int todayDay = TodayDayNumber();
    std::map<std::string, std::string> learned;  // ISIN -> WKN from rows that name both
    std::set<std::string> unmatched;
    // A row as it stands, not converted: the archive keeps its currency.
    const auto keep = [&](const PriceRow& row, const std::string& wkn,
                          const WknIndex::const_iterator held) {
        // The result tells `decide` whether the row went into the archive, which settles whether
        // an unused row still deserves a note. Prices that are not positive and finite, and days
        // that are unreadable or after today, are not filed.
        if (!archive || !(row.price > 0) || !std::isfinite(row.price)) return false;
        const std::optional<int> day = row.date.empty() ? todayDay : DayOfDateText(row.date);
        if (!day || *day > todayDay) return false;
        std::string currency;
        if (row.currency == "%")
            currency = "%";
        else if (!row.currency.empty())
            currency = IsoCode(row.currency);
        else if (held != byWkn.end())
            currency = PriceCurrencyOf(positions.At(held->second.front()), currencies,
                                       content.portfolio.header);
        // One failed write gives up the whole transaction, including rows filed earlier. Setting
        // `archive` to null keeps later rows from writing outside a transaction; the count is put
        // right after the pass.
        if (!archive->PutPrice(wkn, *day, row.price, currency, origin)) {
            summary.archiveError = archive->LastError();
            archive->Rollback();
            archive = nullptr;
            return false;
        }
        ++summary.rowsArchived;
        return true;
    };

    const std::string trade = content.portfolio.header.TradeCurrency();
    const std::string homeIso = IsoCode(trade.empty() ? currencies.Code(0) : trade);
    const std::string today = TodayText();
    const int todayKey = DateKey(today);
    std::unordered_map<std::string, Chosen> chosen;  // by WKN
    NoteKeeper notes;
    auto note = [&](const PriceRow& row, RowOutcome outcome, std::string id, std::string detail) {
        notes.Add({row.line, outcome, std::move(id), std::move(detail)});
    };
    const auto decide = [&](const PriceRow& row) {
        // Rows outside the wanted ISINs are passed over without a note. Both columns are tried
        // because the ISIN may stand in the WKN column.
        if (!archiving.onlyIsins.empty() && !archiving.onlyIsins.contains(NormalCode(row.isin)) &&
            !archiving.onlyIsins.contains(NormalCode(row.wkn)))
            return;
        if (IsNoSecurity(row, byWkn)) return;
        std::string shown = NormalCode(IdentifierCell(row));
        switch (row.problem) {
            case RowProblem::kPriceMissing:
                note(row, RowOutcome::kPriceMissing, shown, "");
                return;
            case RowProblem::kPriceUnreadable:
                note(row, RowOutcome::kPriceUnreadable, shown, row.priceText);
                return;
            case RowProblem::kDateUnreadable:
                note(row, RowOutcome::kDateUnreadable, shown, row.dateText);
                return;
            case RowProblem::kNone:
                break;
        }
        RowOutcome outcome{};
        const std::optional<std::string> wkn = WknOf(row, outcome, shown, archiving.isins);
        if (!wkn) {
            if (outcome == RowOutcome::kIsinWithoutWkn) unmatched.insert(shown);
            note(row, outcome, shown, "");
            return;
        }
        // Learned only when the WKN column itself supplied the WKN. If it held an ISIN, the WKN
        // derived from it differs from the cell and nothing is learned. The check digit keeps a
        // mistyped ISIN out of the assignments.
        if (!row.wkn.empty() && !row.isin.empty() && *wkn == NormalCode(row.wkn)) {
            const std::string isin = NormalCode(row.isin);
            if (IsinCheckDigitValid(isin)) learned[isin] = *wkn;
        }
        const auto held = byWkn.find(*wkn);
        // Filed before the position is looked at, so prices of securities not held reach the
        // archive as well. Such a row gets the "no position" note only if it was not filed.
        const bool archived = keep(row, *wkn, held);
        if (held == byWkn.end()) {
            if (!archived) note(row, RowOutcome::kNoPosition, *wkn, "");
            return;
        }
        const int dateKey = row.date.empty() ? todayKey : DateKey(row.date);
        if (dateKey > todayKey) {
            note(row, RowOutcome::kDateAfterToday, *wkn, row.date);
            return;
        }
        Chosen candidate{row.line, dateKey, row.date, {}};
        // "%" marks a bond's price in percent, which is in the position's own currency.
        const std::string rowIso =
            row.currency.empty() || row.currency == "%" ? std::string() : IsoCode(row.currency);
        std::optional<RowOutcome> refused;
        bool converted = false;
        // A row is taken for all positions of its WKN or for none: the first refusal ends the
        // loop, and the row returns before it can become a candidate.
        for (int index : held->second) {
            const Position& r = positions.At(index);
            const int currencyRow = CurrencyTable::ValidRow(r.CurrencyIndex());
            // A home position is in the portfolio's currency, whatever the
            // shared table's row 0 says.
            const std::string positionIso =
                currencyRow == 0 ? homeIso : IsoCode(currencies.Code(currencyRow));
            double price = row.price;
            // A bond's price is a percent of its nominal, whatever currency the row names.
            if (!r.IsBondKind() && !rowIso.empty() && rowIso != positionIso) {
                const std::optional<double> from = HomeUnitsPer(rowIso, currencies);
                // The target rate is home units per unit of the position's currency; a home
                // position gets it through HomeUnitsPer, which can fall back on the fixed Euro
                // rates.
                const double to = currencyRow == 0
                                      ? HomeUnitsPer(positionIso, currencies).value_or(0.0)
                                      : currencies.Rate(currencyRow);
                if (!from || !(to > 0)) {
                    refused = RowOutcome::kCurrencyUnknown;
                    break;
                }
                // Through the home currency: 100 units at 0.90 home units each, for a position
                // whose currency is at 1.20, give 100 x 0.90 / 1.20 = 75.
                price = price * *from / to;
                converted = true;
            }
            // Tested after the conversion, which can push a readable price out of the range Real48
            // can hold. The negated comparison refuses NaN too.
            if (!(price > 0))
                refused = RowOutcome::kPriceNotPositive;
            else if (!Real48HoldsPositive(price))
                refused = RowOutcome::kPriceOutOfRange;
            if (refused) break;
            candidate.prices.emplace_back(index, price);
        }
        if (refused) {
            note(row, *refused, *wkn,
                 *refused == RowOutcome::kCurrencyUnknown ? row.currency : row.priceText);
            return;
        }
        if (converted) note(row, RowOutcome::kConverted, *wkn, row.currency);
        // try_emplace leaves `candidate` unmoved when the WKN is already there, which the
        // comparison below relies on.
        const auto [at, first] = chosen.try_emplace(*wkn, std::move(candidate));
        if (first) return;
        // The newest date wins; of rows of one date, the later row. An older
        // row that went into the archive is history, not a row left unused.
        Chosen& held_ = at->second;
        if (candidate.dateKey >= held_.dateKey) {
            // Two rows of one date are noted even when archived, since one price replaces the
            // other. The notes read the old line and date, so they must come before the candidate
            // is moved in.
            if (candidate.dateKey == held_.dateKey || !archived)
                notes.Add({held_.line,
                           candidate.dateKey > held_.dateKey ? RowOutcome::kOutdated
                                                             : RowOutcome::kOverridden,
                           *wkn, std::to_string(row.line)});
            held_ = std::move(candidate);
        } else if (!archived) {
            note(row, RowOutcome::kOutdated, *wkn, std::to_string(held_.line));
        }
    };
    // The deciding pass is the last one: number 0 of 1 when the form was known, number 1 of 2
    // after the weighing pass.
    const PriceRowsEnd end =
        ForEachPriceRow(file, *german, decide, PassProgress(progress, passes - 1, passes));
    // A pass cut short books nothing of what it read, and archives nothing.
    if (!PassedThrough(end, summary)) {
        if (archive) archive->Rollback();
        summary.rowsArchived = 0;
        return summary;
    }
    if (archive) {
        bool ok = true;
        for (const auto& [isin, wkn] : learned) {
            const auto known = archiving.isins.find(isin);
            // Assignments the caller already knows are not written again. After a first failure
            // `ok` stops the rest, and the prices are rolled back along with the assignments.
            if (known == archiving.isins.end() || known->second != wkn)
                ok = ok && archive->AssignIsin(wkn, isin);
        }
        if (!ok || !archive->Commit()) {
            summary.archiveError = archive->LastError();
            archive->Rollback();
            summary.rowsArchived = 0;
        }
    }
    // Covers a failure inside `keep`, where `archive` is already null and the block above is
    // skipped. Booking goes on regardless of archive errors.
    if (!summary.archiveError.empty()) summary.rowsArchived = 0;
    summary.unmatchedIsins.assign(unmatched.begin(), unmatched.end());
    // Lists the securities for which a usable price was found, whether or not it is booked below.
    // The sort gives a stable order, which the unordered map does not.
    for (const auto& [wkn, c] : chosen) summary.wknsFound.push_back(wkn);
    std::sort(summary.wknsFound.begin(), summary.wknsFound.end());

    // Only now is anything booked.
    for (const auto& [wkn, c] : chosen) {
        const std::string& date = c.date.empty() ? today : c.date;
        // Skipped without a note; the WKN still stands in wknsFound.
        if (archiving.bookOnly && !archiving.bookOnly->contains(wkn)) continue;
        // An old list after a newer one: the archive knows a newer price.
        if (const auto newer = newestBefore.find(wkn);
            newer != newestBefore.end() &&
            newer->second > (c.date.empty() ? todayDay : DayOfDateText(c.date).value_or(0))) {
            notes.Add({c.line, RowOutcome::kArchiveNewer, wkn, DateTextOfDay(newer->second)});
            continue;
        }
        for (const auto& [index, price] : c.prices) {
            Position& position = positions.MutableAt(index);
            // A price from before the purchase says nothing of this holding.
            if (DateKey(position.PurchaseDate()) > c.dateKey) {
                notes.Add({c.line, RowOutcome::kBeforePurchase, wkn, date});
                continue;
            }
            BookNewPrice(position, price, content.portfolio.header, date);
            ++summary.positionsPriced;
            summary.datesBooked[wkn] = date;
        }
    }
    // Comes after the booking loop because that loop still adds notes.
    notes.Finish(summary);
    return summary;
}

// A cancelled import or a file error yields a single line and ends there. Otherwise the count of
// priced positions comes first, then the archive's result, the notes and the number of those not
// shown.
std::vector<std::string> PriceImportText(const PriceImportSummary& summary, int maxNotes) {
    std::vector<std::string> lines;
    if (summary.cancelled) return {"Der Import wurde abgebrochen. Es wurde nichts gebucht."};
    switch (summary.fileError) {
        case PriceFileError::kNone:
            break;
        case PriceFileError::kUnreadable:
            return {"Die Datei kann nicht gelesen werden. Es wurde nichts gebucht."};
        case PriceFileError::kTooLarge:
            return {
                "Die Datei ist zu groß für eine Kursliste (mehr als 1 GB). Es wurde nichts "
                "gebucht."};
        case PriceFileError::kFieldTooLong:
            return {
                "Die Datei hat ein Feld von mehr als 64 MB (ein Anführungszeichen ohne "
                "Gegenstück?) und ist keine Kursliste. Es wurde nichts gebucht."};
        case PriceFileError::kCancelled:
            return {"Der Import wurde abgebrochen. Es wurde nichts gebucht."};
        case PriceFileError::kChanged:
            return {"Die Datei wurde während des Lesens geändert. Es wurde nichts gebucht."};
        case PriceFileError::kSecurityUnknown:
            return {
                "Die Datei ist die Kursgeschichte eines einzelnen Wertpapiers, nennt aber "
                "weder WKN noch ISIN, auch nicht im Dateinamen. Bitte geben Sie die WKN oder "
                "ISIN an. Es wurde nichts gebucht."};
        case PriceFileError::kEmpty:
            return {"Die Datei ist leer. Es wurde nichts gebucht."};
        case PriceFileError::kBinary:
            return {"Die Datei ist keine Textdatei. Es wurde nichts gebucht."};
        case PriceFileError::kNumbersAmbiguous:
            return {"Das Zahlenformat der Datei ist nicht eindeutig: \"" + summary.ambiguousPrice +
                    "\" kann als 1.234,56 oder als 1,234.56 geschrieben sein. Es wurde nichts "
                    "gebucht."};
        case PriceFileError::kNoColumns: {
            std::string found;
            for (const std::string& c : summary.columnsFound)
                found += (found.empty() ? "" : ", ") + ("\"" + c + "\"");
            return {
                "Die Datei hat keine Spalte für die WKN (WKN oder ISIN) und den Kurs. "
                "Gefundene Spalten: " +
                (found.empty() ? std::string("keine") : found) + ". Es wurde nichts gebucht."};
        }
    }
    lines.push_back(summary.positionsPriced == 1 ? std::string("1 Position hat einen neuen Kurs.")
                                                 : std::to_string(summary.positionsPriced) +
                                                       " Positionen haben einen neuen Kurs.");
    if (summary.archived) {
        // An archive failure replaces the count instead of joining it, as the rollback left
        // nothing filed.
        if (!summary.archiveError.empty())
            lines.push_back(ArchiveUnwritableText(summary.archiveError) +
                            ". Es wurde nichts archiviert.");
        else
            lines.push_back(summary.rowsArchived == 1
                                ? std::string("1 Kurs ins Kursarchiv übernommen.")
                                : std::to_string(summary.rowsArchived) +
                                      " Kurse ins Kursarchiv übernommen.");
    }
    int shown = 0;
    for (const RowNote& n : summary.notes) {
        // A limit of 0 shows no notes; a negative one is never met and shows all that were kept.
        if (shown == maxNotes) break;
        ++shown;
        std::string text = "Zeile " + std::to_string(n.line) + ": ";
        // What `detail` holds depends on the outcome: the text of the cell, a currency, a date, or
        // for kOutdated and kOverridden the number of the row that won.
        switch (n.outcome) {
            case RowOutcome::kPriceMissing:
                text += "Kurs fehlt";
                break;
            case RowOutcome::kPriceUnreadable:
                text += "Kurs \"" + n.detail + "\" nicht lesbar";
                break;
            case RowOutcome::kDateUnreadable:
                text += "Datum " + n.detail + " nicht lesbar";
                break;
            case RowOutcome::kIsinCheckDigit:
                text += "ISIN " + n.identifier + " ungültig (Prüfziffer)";
                break;
            case RowOutcome::kIsinWithoutWkn:
                text += "ISIN " + n.identifier + " enthält keine deutsche WKN";
                break;
            case RowOutcome::kNoPosition:
                text += "keine Position mit WKN " + n.identifier;
                break;
            case RowOutcome::kCurrencyUnknown:
                text += "Währung \"" + n.detail + "\" unbekannt";
                break;
            case RowOutcome::kPriceNotPositive:
                text += "Kurs nicht über 0";
                break;
            case RowOutcome::kPriceOutOfRange:
                text += "Kurs außerhalb des darstellbaren Bereichs";
                break;
            case RowOutcome::kDateAfterToday:
                text += "Datum " + n.detail + " liegt nach dem heutigen Tag";
                break;
            case RowOutcome::kBeforePurchase:
                text += "Datum " + n.detail + " liegt vor dem Kaufdatum von WKN " + n.identifier;
                break;
            case RowOutcome::kOutdated:
                text += "WKN " + n.identifier + " noch einmal in Zeile " + n.detail +
                        ", der Kurs mit dem neueren Datum gilt";
                break;
            case RowOutcome::kOverridden:
                text += "WKN " + n.identifier + " noch einmal in Zeile " + n.detail +
                        ", der spätere Kurs gilt";
                break;
            case RowOutcome::kArchiveNewer:
                text += "das Kursarchiv hat für WKN " + n.identifier + " einen neueren Kurs (vom " +
                        n.detail + "), die Position bleibt";
                break;
            case RowOutcome::kConverted:
                text += "Kurs für WKN " + n.identifier + " aus " + n.detail + " umgerechnet";
                break;
        }
        lines.push_back(std::move(text));
    }
    // Adds the kept notes that were not shown to those NoteKeeper merely counted: 50 kept, 20
    // shown and 7 left out give 37. `shown` cannot exceed the number of notes, so the unsigned
    // subtraction does not wrap.
    if (const std::size_t more = summary.notes.size() - shown + summary.notesLeftOut; more > 0)
        lines.push_back("… und " + std::to_string(more) + " weitere Zeilen");
    return lines;
}

}  // namespace falbrix
