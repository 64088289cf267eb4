/*
 * Keeps a portfolio's history either in an archive shared by the folder or, for a protected
 * portfolio, in an archive of its own whose image travels in the sealed file. New bookings and
 * forgotten WKNs wait in memory until a save. WriteWithHistory drives that save: it fetches the
 * image, runs the caller's write and calls AfterSave only when the write succeeded, as AfterSave
 * changes the folder's archive to match the file on disk. Reads merge both archives with the
 * waiting changes, and MarketHistoryOf turns the result into plain data for the performance
 * figures. The functions at the end store downloaded or typed rates and prices, one transaction
 * per call.
 */
#include "arithmetic/portfolio_history.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "arithmetic/access_code.h"
#include "arithmetic/euro.h"
#include "data/dates.h"

namespace falbrix {

namespace {

// A null `error` is allowed: the caller then learns only that the call failed.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// "2026-12-16" as its day number.
std::optional<int> DayOfIsoDate(const std::string& date) {
    if (date.size() != 10) return std::nullopt;
    const int year = std::atoi(date.substr(0, 4).c_str());
    const int month = std::atoi(date.substr(5, 2).c_str());
    const int day = std::atoi(date.substr(8, 2).c_str());
    // atoi gives 0 for text that does not start with a number, so "abcd-12-16" arrives here as
    // year 0 and is refused. The two separators are not looked at.
    if (year < 1000 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    return DayNumber(year, month, day);
}

// A transaction that rolls back unless committed.
class Writing {
  public:
    explicit Writing(PriceArchive& archive) : archive_(archive), open_(archive.Begin()) {}
    ~Writing() {
        // Every early return between Begin and Commit ends here, which is why the callers can
        // leave on an error without undoing anything themselves.
        if (open_) archive_.Rollback();
    }
    bool Open() const { return open_; }
    bool Commit() {
        // A transaction that never opened is not committed and counts as a failure.
        const bool ok = open_ && archive_.Commit();
        open_ = false;
        return ok;
    }

  private:
    PriceArchive& archive_;
    bool open_;
};

// Passes `ok` through, so that a caller can end with it. The error text is read while the caller's
// Writing is still alive, that is before a rollback could touch the archive's last error.
bool Done(PriceArchive& archive, bool ok, std::string* error) {
    if (!ok) SetError(error, archive.LastError());
    return ok;
}

}  // namespace

std::string ArchiveUnreadableText(const std::string& reason) {
    return "Das Kursarchiv kann nicht gelesen werden: " + reason;
}

std::string ArchiveUnwritableText(const std::string& reason) {
    return "Das Kursarchiv kann nicht geschrieben werden: " + reason;
}

// The header's trade currency goes before row 0 of the table. A code without an ISO equivalent
// comes back in its normal form, so the result is not necessarily an ISO code.
std::string HomeIsoOf(const PortfolioHeader& header, const CurrencyTable& table) {
    const std::string trade = header.TradeCurrency();
    const std::string code = trade.empty() ? table.Code(0) : trade;
    const std::string iso = IsoCodeOf(code);
    return iso.empty() ? NormalCode(code) : iso;
}

// Row 0 is the home currency and goes through HomeIsoOf, so that the header has its say. Another
// row without an ISO code gives an empty string, which MarketHistoryOf reads as the security's own
// currency (-1).
std::string PriceCurrencyOf(const Position& position, const CurrencyTable& table,
                            const PortfolioHeader& header) {
    if (position.IsBondKind()) return "%";
    const int row = CurrencyTable::ValidRow(position.CurrencyIndex());
    if (row == 0) return HomeIsoOf(header, table);
    return IsoCodeOf(table.Code(row));
}

void PortfolioHistory::SetFolderArchive(std::string path) {
    // The same path keeps the open archive. A new one closes it, and pointers handed out before
    // must not be used again; the new file is opened at the next request.
    if (path == folderPath_) return;
    folderPath_ = std::move(path);
    folder_.reset();
}

PriceArchive* PortfolioHistory::OpenFolder(bool create, std::string* error) {
    if (folderPath_.empty()) {
        SetError(error, "no folder for the archive");
        return nullptr;
    }
    // An open archive serves every read, but a request to write needs one that is not read-only.
    // Otherwise the file is opened anew below, which replaces `folder_` and ends pointers to the
    // earlier object.
    if (folder_ && (!create || !folder_->ReadOnly())) return folder_.get();
    std::string reason;
    std::error_code ec;
    // Reading does not create the file. With `ec` a failing check does not throw but counts as a
    // missing file.
    if (!create && !std::filesystem::exists(folderPath_, ec)) {
        SetError(error, "die Datei " + folderPath_ + " gibt es noch nicht");
        return nullptr;
    }
    folder_ = create ? PriceArchive::OpenOrCreate(folderPath_, reason)
                     : PriceArchive::Open(folderPath_, reason);
    if (!folder_) SetError(error, reason);
    // A file that opens read-only stays in `folder_` for later reads; only this request to write
    // is turned down.
    if (folder_ && create && folder_->ReadOnly()) {
        SetError(error, folderPath_ + " may only be read");
        return nullptr;
    }
    return folder_.get();
}

PriceArchive* PortfolioHistory::Folder(std::string* error) {
    return OpenFolder(false, error);
}

PriceArchive* PortfolioHistory::FolderForWriting(std::string* error) {
    return OpenFolder(true, error);
}

// Drops the state of the previous portfolio and takes over the new one's archive image, if it has
// one. Returns nullopt on success or without an image, else the reason it cannot be read.
// `ownImage` comes by value so that it can be wiped or kept here.
std::optional<std::string> PortfolioHistory::StartPortfolio(std::string path,
                                                            std::vector<std::uint8_t> ownImage) {
    portfolioPath_ = std::move(path);
    pending_.clear();
    forgotten_.clear();
    movedFromFolder_ = false;
    own_.reset();
    // Overwritten before clear(), which would only set the size to 0 and leave the bytes in the
    // buffer.
    std::fill(ownUnreadable_.begin(), ownUnreadable_.end(), std::uint8_t{0});
    ownUnreadable_.clear();
    if (ownImage.empty()) return std::nullopt;
    std::string reason;
    own_ = PriceArchive::FromImage(ownImage, reason);
    if (own_) {
        std::fill(ownImage.begin(), ownImage.end(), std::uint8_t{0});
        return std::nullopt;
    }
    // One this program cannot read (damaged, or of a newer one) is kept as
    // it came and written back at the next save, untouched.
    ownUnreadable_ = std::move(ownImage);
    // Has a meaning only while `ownUnreadable_` is not empty; ForPortfolio and AfterSave quote it
    // in their messages.
    ownProblem_ = reason;
    return reason;
}

// The archive that new data of this portfolio belongs in: the folder's for a plain one, its own
// for a protected one, created in memory at the first need. Null when there is none to write to.
PriceArchive* PortfolioHistory::ForPortfolio(const PortfolioHeader& header, std::string* error) {
    if (!IsProtected(header)) return FolderForWriting(error);
    // Without this check an empty archive would be started beside the unreadable one, and the two
    // would compete for the single place in the sealed file.
    if (!ownUnreadable_.empty()) {
        SetError(error,
                 "das eigene Kursarchiv des Depots kann nicht gelesen werden: " + ownProblem_);
        return nullptr;
    }
    if (!own_) {
        std::string reason;
        own_ = PriceArchive::InMemory(reason);
        if (!own_) SetError(error, reason);
    }
    return own_.get();
}

// Reaches an archive only with a save (SealedArchiveImage or AfterSave). Until then Bookings()
// adds it to what the archives hold.
void PortfolioHistory::AddBooking(ArchivedBooking booking) {
    pending_.push_back(std::move(booking));
}

void PortfolioHistory::ForgetBookings(const std::string& wkn) {
    // Bookings made since the last save go with them.
    std::erase_if(pending_, [&](const ArchivedBooking& b) { return b.wkn == wkn; });
    // The WKN is listed once however often it is forgotten. The list applies to archived bookings
    // only, so a booking added for the same WKN afterwards counts again.
    if (std::find(forgotten_.begin(), forgotten_.end(), wkn) == forgotten_.end())
        forgotten_.push_back(wkn);
}

// Brings the own archive up to date with the waiting changes and returns its bytes for the sealed
// file. The folder's archive is only read here; its copies are removed in AfterSave, after the
// file has been written.
std::vector<std::uint8_t> PortfolioHistory::SealedArchiveImage(const PortfolioHeader& header) {
    // Returns before the waiting changes are touched, so they stay queued.
    if (!ownUnreadable_.empty()) return ownUnreadable_;
    // A portfolio sealed for the first time takes its bookings along out
    // of the folder's archive, where they were readable without its code;
    // they leave the folder's once the sealed file holds them.
    PriceArchive* folder = movedFromFolder_ || portfolioPath_.empty() ? nullptr : Folder();
    std::vector<ArchivedBooking> inFolder;
    if (folder) {
        // Bookings() returns a plain list, so only the error state tells an empty result from a
        // failed read. It is cleared first so that Failed() speaks of this read alone.
        folder->ClearError();
        inFolder = folder->Bookings(portfolioPath_);
        // After a failed read nothing counts as moved, and the next save tries again.
        if (folder->Failed()) inFolder.clear(), folder = nullptr;
    }
    if (!pending_.empty() || !forgotten_.empty() || !inFolder.empty()) {
        PriceArchive* own = ForPortfolio(header);
        if (own) {
            // A copy an earlier save made (its removal from the folder failed)
            // is not made twice.
            const std::vector<ArchivedBooking> already = own->Bookings("");
            std::erase_if(inFolder, [&](const ArchivedBooking& b) {
                return std::find(already.begin(), already.end(), b) != already.end();
            });
            Writing writing(*own);
            bool ok = writing.Open();
            for (const ArchivedBooking& b : inFolder) ok = ok && own->PutBooking("", b);
            // The order decides what survives: bookings from the folder go in first, forgetting
            // removes those of the WKN, and the waiting ones follow. With an old booking in the
            // folder, a forget and then a new booking, only the new one remains.
            for (const std::string& wkn : forgotten_) ok = ok && own->ForgetBookings("", wkn);
            for (const ArchivedBooking& b : pending_) ok = ok && own->PutBooking("", b);
            // In the archive in memory they reach the next sealed file that
            // is written, this one or a later one.
            if (ok && writing.Commit()) {
                // Emptied only after the commit; after a failure the changes wait for the next
                // save.
                pending_.clear();
                forgotten_.clear();
                // From here on Bookings() passes over the folder's copies, which would otherwise
                // be counted twice beside those in the own archive.
                if (folder) movedFromFolder_ = true;
            }
        }
    } else if (folder) {
        movedFromFolder_ = true;  // nothing there to move
    }
    if (!own_) return {};
    std::optional<std::vector<std::uint8_t>> image = own_->Image();
    return image ? std::move(*image) : std::vector<std::uint8_t>{};
}

// Saves the portfolio through `write`, which gets the archive image, or an empty span for a plain
// portfolio. The two results are separate: `written` tells of the file, `archiveError` of the
// history, and the file can be saved although the history was not.
HistorySave WriteWithHistory(PortfolioHistory& history, const PortfolioHeader& header,
                             const std::string& target,
                             const std::function<bool(std::span<const std::uint8_t>)>& write) {
    HistorySave saved;
    std::vector<std::uint8_t> own;
    if (IsProtected(header)) own = history.SealedArchiveImage(header);
    if (own.size() > kMaxSealedArchiveBytes) {
        // Too large for a sealed file to carry: the portfolio is saved all
        // the same, its history stays in memory until the program ends.
        std::fill(own.begin(), own.end(), std::uint8_t{0});
        own.clear();
        saved.archiveError =
            "die Kursgeschichte des Depots ist größer als 256 MB und wurde nicht mitgespeichert";
    }
    saved.written = write(own);
    // The image is the sealed portfolio's history in the clear.
    std::fill(own.begin(), own.end(), std::uint8_t{0});
    // AfterSave must not run for a file that was not written: it would delete or copy the folder's
    // bookings and adopt a path that holds no such portfolio.
    if (!saved.written) return saved;
    std::string reason;
    // The folder's archive files bookings under this path and AfterSave compares it as text, so it
    // has to be spelled one way: "/d/x/../p" becomes "/d/p". An error noted above is not replaced
    // by one from here.
    if (!history.AfterSave(header, std::filesystem::absolute(target).lexically_normal().string(),
                           &reason) &&
        saved.archiveError.empty())
        saved.archiveError = reason;
    return saved;
}

// Settles the folder's archive once the file is on disk. For a protected portfolio it removes the
// bookings that moved into the file; for a plain one it writes the waiting changes and the
// contents of an own archive there.
bool PortfolioHistory::AfterSave(const PortfolioHeader& header, const std::string& savedPath,
                                 std::string* error) {
    if (IsProtected(header)) {
        // The bookings that moved into the file leave the folder's archive,
        // unless a plain file of the old name is still theirs.
        bool ok = true;
        if (movedFromFolder_ && savedPath == portfolioPath_ && !portfolioPath_.empty())
            if (PriceArchive* folder = FolderForWriting(error)) {
                Writing writing(*folder);
                ok = writing.Open() && folder->DeleteBookings(portfolioPath_) && writing.Commit();
                // The log still held the pages as they were; a reader in
                // another program may hold it, then it is emptied later.
                if (ok) folder->Scrub();
                if (!ok) Done(*folder, false, error);
            }
        portfolioPath_ = savedPath;
        return ok;
    }
    // Bookings are filed by path, so a save under a new name needs them copied; the old file keeps
    // its own.
    const bool renamed = !portfolioPath_.empty() && portfolioPath_ != savedPath;
    // With nothing to write the folder's archive is not even opened, as opening for writing would
    // create the file.
    if (pending_.empty() && forgotten_.empty() && !own_ && !renamed) {
        portfolioPath_ = savedPath;
        return true;
    }
    PriceArchive* folder = FolderForWriting(error);
    if (!folder) return false;
    // One transaction for everything below: each return before the commit rolls it back and leaves
    // the waiting changes and the own archive in memory.
    Writing writing(*folder);
    bool ok = writing.Open();
    if (ok && renamed) ok = folder->CopyBookings(portfolioPath_, savedPath);
    // After the copy, so that copied bookings of a forgotten WKN go too, and before the waiting
    // bookings, which were made later and must stay.
    for (const std::string& wkn : forgotten_) ok = ok && folder->ForgetBookings(savedPath, wkn);
    if (!ownUnreadable_.empty()) {
        SetError(error, "das eigene Kursarchiv des Depots kann nicht gelesen werden: " +
                            ownProblem_ + "; es bleibt nur bis zum Programmende erhalten");
        return false;
    }
    if (own_) {
        // Saved in the clear after being sealed: what its own archive held
        // would be lost with it.
        own_->ClearError();
        for (const std::string& wkn : own_->PricedSecurities()) {
            for (const ArchivedPrice& p : own_->Prices(wkn))
                ok = ok && folder->PutPrice(wkn, p.day, p.price, p.currency, p.source);
        }
        for (const SecurityIdentifiers& ids : own_->Identifiers()) {
            if (!ids.isin.empty()) ok = ok && folder->AssignIsin(ids.wkn, ids.isin);
            if (!ids.symbol.empty()) ok = ok && folder->AssignSymbol(ids.wkn, ids.symbol);
        }
        for (const ArchivedBooking& b : own_->Bookings(""))
            ok = ok && folder->PutBooking(savedPath, b);
        // Read errors are checked once for all the loops above. Without the check, a partial copy
        // would be committed and the own archive then dropped.
        if (own_->Failed()) {
            SetError(error, own_->LastError());
            return false;
        }
    }
    for (const ArchivedBooking& b : pending_) ok = ok && folder->PutBooking(savedPath, b);
    if (!(ok && writing.Commit())) return Done(*folder, false, error);
    pending_.clear();
    forgotten_.clear();
    own_.reset();
    portfolioPath_ = savedPath;
    return true;
}

// The bookings as they would stand after a save: those archived less the forgotten WKNs, plus the
// waiting ones, by day.
std::vector<ArchivedBooking> PortfolioHistory::Bookings() {
    std::vector<ArchivedBooking> bookings;
    if (own_) bookings = own_->Bookings("");
    if (!portfolioPath_.empty() && !movedFromFolder_)
        if (PriceArchive* folder = Folder()) {
            std::vector<ArchivedBooking> more = folder->Bookings(portfolioPath_);
            bookings.insert(bookings.end(), more.begin(), more.end());
        }
    // Must come before the waiting bookings are added, or one made after its WKN was forgotten
    // would vanish too.
    std::erase_if(bookings, [&](const ArchivedBooking& b) {
        return std::find(forgotten_.begin(), forgotten_.end(), b.wkn) != forgotten_.end();
    });
    bookings.insert(bookings.end(), pending_.begin(), pending_.end());
    // Stable, so bookings of one day keep their order, archived before waiting.
    std::stable_sort(
        bookings.begin(), bookings.end(),
        [](const ArchivedBooking& a, const ArchivedBooking& b) { return a.day < b.day; });
    return bookings;
}

// Merges the folder's prices with the own archive's, relying on both being in ascending days. Own
// prices win on a shared day: folder days 1, 3, 5 and own days 3, 4 give 1, 3 (own), 4, 5.
std::vector<ArchivedPrice> PortfolioHistory::Prices(const std::string& wkn) {
    std::vector<ArchivedPrice> prices;
    if (PriceArchive* folder = Folder()) prices = folder->Prices(wkn);
    if (!own_) return prices;
    std::vector<ArchivedPrice> own = own_->Prices(wkn);
    std::vector<ArchivedPrice> merged;
    merged.reserve(prices.size() + own.size());
    auto a = prices.begin();
    auto b = own.begin();
    while (a != prices.end() || b != own.end()) {
        if (b == own.end() || (a != prices.end() && a->day < b->day)) {
            merged.push_back(*a++);
        } else {
            // The folder's price of the same day is skipped, which keeps the result at one price
            // per day.
            if (a != prices.end() && a->day == b->day) ++a;
            merged.push_back(*b++);
        }
    }
    return merged;
}

std::optional<std::string> PortfolioHistory::WknOfIsin(const std::string& isin) {
    // The own archive is asked first, the same precedence as in IsinAssignments and Prices.
    if (own_)
        if (auto wkn = own_->WknOfIsin(isin)) return wkn;
    if (PriceArchive* folder = Folder()) return folder->WknOfIsin(isin);
    return std::nullopt;
}

PriceArchiving PortfolioHistory::ImportArchiving(const PortfolioHeader& header, PriceOrigin origin,
                                                 std::string* error) {
    PriceArchiving archiving;
    archiving.archive = ForPortfolio(header, error);
    archiving.origin = origin;
    archiving.isins = IsinAssignments();
    // For a plain portfolio `archive` is the folder's already. Here it is passed as a second one,
    // opened without creating it, and stays null if there is none.
    if (IsProtected(header)) archiving.alsoNewer = Folder();
    return archiving;
}

std::map<std::string, std::string> PortfolioHistory::IsinAssignments() {
    std::map<std::string, std::string> isins;
    if (PriceArchive* folder = Folder()) isins = folder->IsinAssignments();
    // Written over the folder's entries, so the own archive wins for an ISIN known to both.
    if (own_)
        for (const auto& [isin, wkn] : own_->IsinAssignments()) isins[isin] = wkn;
    return isins;
}

std::optional<MarketHistory> MarketHistoryOf(PortfolioHistory& history,
                                             const PortfolioFileContent& content,
                                             const CurrencyTable& table,
                                             const std::optional<std::string>& wkn,
                                             std::string* error) {
    std::string reason;
    PriceArchive* folder = history.Folder(&reason);
    // Either archive is enough. Past this point a missing own archive means `folder` is not null,
    // which the price loop below relies on.
    if (!folder && !history.Own()) {
        SetError(error, reason);
        return std::nullopt;
    }
    // A read that fails half-way must not pass for a history.
    for (PriceArchive* archive : {folder, history.Own()})
        if (archive) archive->ClearError();
    const auto failed = [&] {
        for (PriceArchive* archive : {folder, history.Own()})
            if (archive && archive->Failed()) {
                SetError(error, archive->LastError());
                return true;
            }
        return false;
    };
    MarketHistory market;
    std::map<std::string, int, std::less<>> currencyIndex;
    // Numbers the currencies in order of first appearance: "EUR", "USD", "EUR" give 0, 1, 0. An
    // empty code gives -1, the security's own currency.
    const auto indexOf = [&](const std::string& code) {
        if (code.empty()) return -1;
        const auto [at, added] =
            currencyIndex.try_emplace(code, static_cast<int>(market.currencies.size()));
        if (added) market.currencies.push_back(code);
        return at->second;
    };
    // Collects the currencies whose rates are needed: home, those of the records and, further
    // down, those of the archived prices.
    std::set<std::string> isos = {HomeIsoOf(content.portfolio.header, table)};
    std::vector<std::string> wkns;
    const auto collect = [&](const PositionList& list) {
        for (const Position& p : list.Items()) {
            const std::string code = NormalCode(p.SecurityNo());
            if (wkn && code != NormalCode(*wkn)) continue;
            wkns.push_back(code);
            const int row = CurrencyTable::ValidRow(p.CurrencyIndex());
            if (row != 0)
                if (std::string iso = IsoCodeOf(table.Code(row)); !iso.empty()) isos.insert(iso);
        }
    };
    collect(content.portfolio.positions);
    collect(content.transactions);
    // A WKN can occur in several records, among the positions and the transactions. Left in twice,
    // its prices would be appended twice and break the rule of one per day.
    std::sort(wkns.begin(), wkns.end());
    wkns.erase(std::unique(wkns.begin(), wkns.end()), wkns.end());

    // The rows come security by security (`code` an element of `wkns`),
    // mostly in one currency: a million of them should not cost a million
    // lookups by name.
    const std::string* lastCode = nullptr;
    std::vector<DatedPrice>* into = nullptr;
    std::string lastCurrency;
    int lastIndex = -1;
    const auto take = [&](const std::string& code, const ArchivedPrice& p) {
        // Compares addresses, not texts, so `wkns` must not change from here on. `into` stays
        // valid because a std::map does not move its elements when others are added.
        if (&code != lastCode) {
            into = &market.prices[code];
            lastCode = &code;
        }
        // The start values agree with indexOf, empty and -1, so a first row without a currency
        // needs no lookup.
        if (p.currency != lastCurrency) {
            lastCurrency = p.currency;
            lastIndex = indexOf(p.currency);
        }
        into->push_back({p.day, p.price, lastIndex});
    };
    // Without an own archive the rows stream straight from the folder's; with one they have to be
    // merged WKN by WKN.
    if (!history.Own()) {
        if (!folder->ForEachPrice(wkns, PriceArchive::kFirstDay, PriceArchive::kLastDay, take)) {
            SetError(error, folder->LastError());
            return std::nullopt;
        }
    } else {
        for (const std::string& code : wkns)
            for (const ArchivedPrice& p : history.Prices(code)) take(code, p);
    }
    for (const std::string& code : market.currencies)
        if (code != "%") isos.insert(code);
    if (folder)
        for (const std::string& iso : isos) {
            std::vector<DatedRate>& rates = market.rates[iso];
            for (const ArchivedRate& r : folder->Rates(iso)) rates.push_back({r.day, r.perEuro});
            // The reference above created the entry, so it is removed again when the currency has
            // no archived rates.
            if (rates.empty()) market.rates.erase(iso);
        }
    const std::string home = HomeIsoOf(content.portfolio.header, table);
    // Stays empty for a home currency without a fixed Euro rate; bookings then keep their amounts
    // as booked.
    const std::optional<double> homePerEuro =
        home == kEuroCode ? std::optional<double>(1.0) : UnitsPerEuro(home);
    for (const ArchivedBooking& b : history.Bookings()) {
        if (wkn && b.wkn != NormalCode(*wkn)) continue;
        // Booked before the portfolio changed to the Euro: in its old units.
        double amount = b.amount;
        const std::string bookedIn = IsoCodeOf(b.currency);
        if (!bookedIn.empty() && bookedIn != home && homePerEuro) {
            const std::optional<double> bookedPerEuro =
                bookedIn == kEuroCode ? std::optional<double>(1.0) : UnitsPerEuro(bookedIn);
            // Through the Euro into the home currency: 195.583 Deutsche Mark at 1.95583 per Euro,
            // with the Euro as home (1.0), become 100.
            if (bookedPerEuro) amount = amount / *bookedPerEuro * *homePerEuro;
        }
        market.bookings.push_back({b.wkn, b.day,
                                   b.kind == BookingKind::kIncome ? DatedBookingKind::kIncome
                                                                  : DatedBookingKind::kLimitFee,
                                   amount});
    }
    // Looked at after the last read, since the lists returned above do not show a failure
    // themselves.
    if (failed()) return std::nullopt;
    return market;
}

// Stores the whole history or nothing: the first rate that cannot be written ends the loop and
// rolls back. An entry whose date does not parse is passed over and is no failure.
bool ArchiveRateHistory(PriceArchive& archive, const EuroRateHistory& history, std::string* error) {
    Writing writing(archive);
    bool ok = writing.Open();
    for (const EuroRateHistory::Entry& e : history.entries) {
        if (!ok) break;
        const std::optional<int> day = DayOfIsoDate(e.date);
        if (!day) continue;
        // at() throws for an index outside `codes`, a negative one included, as the cast makes it
        // huge.
        ok = archive.PutRate(history.codes.at(static_cast<std::size_t>(e.code)), *day, e.perEuro);
    }
    return Done(archive, ok && writing.Commit(), error);
}

// The table states home units per unit of a currency, the archive units per Euro, so the home
// currency's own Euro rate is needed first: 1 for the Euro, the fixed rate, or one found for this
// day.
bool ArchiveTypedRates(PriceArchive& archive, const CurrencyTable& table,
                       const std::vector<int>& rows, const std::string& homeIso, int day,
                       std::string* error) {
    std::optional<double> homePerEuro;
    if (homeIso == kEuroCode)
        homePerEuro = 1.0;
    else if (const auto fixed = UnitsPerEuro(homeIso))
        homePerEuro = fixed;
    else {
        // A home without a fixed rate (SFR): its Euro row, if the walk took
        // one, else the archive's newest rate.
        for (int row : rows)
            if (row > 0 && row < kCurrencyRows && IsoCodeOf(table.Code(row)) == kEuroCode &&
                table.Rate(row) > 0)
                homePerEuro = table.Rate(row);
        if (!homePerEuro) {
            // Of that day only: an older rate would date a stale cross rate today.
            const std::vector<ArchivedRate> home = archive.Rates(homeIso, day, day);
            if (!home.empty()) homePerEuro = home.back().perEuro;
        }
    }
    // Counts as success: without a Euro rate for the home currency nothing can be converted, and
    // nothing is written.
    if (!homePerEuro) return true;  // nothing to say of this home currency
    Writing writing(archive);
    bool ok = writing.Open();
    // A floating home currency gets its own rate archived too, since the loop below leaves the
    // home currency out.
    if (ok && homeIso != kEuroCode && !UnitsPerEuro(homeIso))
        ok = archive.PutRate(homeIso, day, *homePerEuro);
    for (int row : rows) {
        if (!ok) break;
        if (row <= 0 || row >= kCurrencyRows) continue;
        const std::string iso = IsoCodeOf(table.Code(row));
        const double rate = table.Rate(row);
        // Left out are codes without ISO form, the home currency, the Euro and currencies with a
        // fixed rate. `!(rate > 0)` also catches NaN and keeps 0 out of the division.
        if (iso.empty() || iso == homeIso || iso == kEuroCode || UnitsPerEuro(iso) || !(rate > 0))
            continue;
        // With 0.95 home units per Euro and 0.76 per Dollar this gives 0.95 / 0.76 = 1.25 Dollars
        // per Euro.
        ok = archive.PutRate(iso, day, *homePerEuro / rate);
    }
    return Done(archive, ok && writing.Commit(), error);
}

bool ArchiveTypedPrices(PriceArchive& archive, const std::vector<TypedPrice>& prices, int day,
                        std::string* error) {
    // An empty list succeeds without opening a transaction.
    if (prices.empty()) return true;
    Writing writing(archive);
    bool ok = writing.Open();
    for (const TypedPrice& p : prices) {
        if (!ok) break;
        // Marked kTyped as their origin. The first failure ends the loop, and the rollback takes
        // back the prices already put.
        ok = archive.PutPrice(p.wkn, day, p.price, p.currency, PriceOrigin::kTyped);
    }
    return Done(archive, ok && writing.Commit(), error);
}

}  // namespace falbrix
