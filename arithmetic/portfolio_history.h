// The history of the portfolio in memory: the archives it is kept in and
// the dated bookings that wait for the next save.
//
// A plain portfolio keeps its prices, identifiers and bookings in the
// folder's archive (beside the currency file), its bookings under its
// file's path. A sealed portfolio writes nothing about itself there, where
// it would be readable without the code: its own archive lives in memory
// and goes into the sealed file at every save. It still reads the folder's
// archive for rates and prices, and rates, which say nothing about what it
// holds, still go there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "arithmetic/performance.h"
#include "arithmetic/price_import.h"
#include "arithmetic/sealed_file.h"
#include "data/currency_table.h"
#include "data/portfolio.h"
#include "data/price_archive.h"
#include "data/rates_file.h"

namespace falbrix {

// "Das Kursarchiv kann nicht gelesen werden: …" with the reason, and the
// same for a write.
std::string ArchiveUnreadableText(const std::string& reason);
std::string ArchiveUnwritableText(const std::string& reason);

// The currency a position's prices are in, as the archive names it: "%"
// for bonds, the ISO code of its table row (a home position: the
// portfolio's trade currency), or empty when the row has no ISO code.
std::string PriceCurrencyOf(const Position& position, const CurrencyTable& table,
                            const PortfolioHeader& header);

// The portfolio's home currency as an ISO code (its trade currency, else
// the table's row 0).
std::string HomeIsoOf(const PortfolioHeader& header, const CurrencyTable& table);

class PortfolioHistory {
  public:
    // The folder's archive; an empty path means none.
    void SetFolderArchive(std::string path);
    const std::string& FolderArchivePath() const { return folderPath_; }

    // The folder's archive for reading: opened on first use and never
    // created; nullptr when it is missing, locked or damaged, `error` then
    // saying why. A missing one is looked for again at the next call.
    PriceArchive* Folder(std::string* error = nullptr);
    // The same for a write: created when missing.
    PriceArchive* FolderForWriting(std::string* error = nullptr);

    // A portfolio was loaded (from `path`; empty for a new one), with the
    // image of its own archive when it is sealed and carries one. Pending
    // bookings of the portfolio before are dropped: they were never saved.
    // The reason, when its own archive cannot be read: it is then kept as
    // it came and written back into the file at the next save.
    std::optional<std::string> StartPortfolio(std::string path,
                                              std::vector<std::uint8_t> ownImage = {});
    const std::string& PortfolioPath() const { return portfolioPath_; }

    // A sealed portfolio's own archive; nullptr while it has none.
    PriceArchive* Own() { return own_.get(); }

    // Where the portfolio's own facts (prices, identifiers) are written:
    // its own archive when it is protected, else the folder's.
    PriceArchive* ForPortfolio(const PortfolioHeader& header, std::string* error = nullptr);

    // A booking the legacy file cannot date, written at the next save.
    void AddBooking(ArchivedBooking booking);
    // The last record of a WKN was deleted: its bookings go at the save.
    void ForgetBookings(const std::string& wkn);
    const std::vector<ArchivedBooking>& PendingBookings() const { return pending_; }

    // Before a save of a protected portfolio: the pending bookings go into
    // its own archive, whose image the save then seals in. Empty when it
    // has no archive (or the image cannot be made).
    std::vector<std::uint8_t> SealedArchiveImage(const PortfolioHeader& header);
    // After the file was written to `savedPath`: a plain portfolio's
    // bookings go into the folder's archive under that path (those it had
    // under another name come along), in one transaction; a portfolio saved
    // in the clear after being sealed brings its own archive's contents
    // into the folder's. False when the archive could not be written; the
    // bookings then stay pending, and the file is saved all the same.
    bool AfterSave(const PortfolioHeader& header, const std::string& savedPath,
                   std::string* error = nullptr);

    // The bookings of the portfolio from every archive it has, pending ones
    // not among them (they have no day on file until the save).
    std::vector<ArchivedBooking> Bookings();

    // The prices of a security from both archives, oldest first; the own
    // archive's price wins a day both have.
    std::vector<ArchivedPrice> Prices(const std::string& wkn);
    // The WKN an ISIN was assigned to, own archive first.
    std::optional<std::string> WknOfIsin(const std::string& isin);
    // Every ISIN -> WKN assignment, the own archive's over the folder's.
    std::map<std::string, std::string> IsinAssignments();
    // Where an import of the portfolio's prices goes (ForPortfolio), with
    // the assignments it knows and, for a sealed portfolio, the folder's
    // archive, whose newer prices keep a position too. `archive` is
    // nullptr, `error` saying why, when there is none.
    PriceArchiving ImportArchiving(const PortfolioHeader& header, PriceOrigin origin,
                                   std::string* error = nullptr);

  private:
    PriceArchive* OpenFolder(bool create, std::string* error);

    std::string folderPath_;
    std::unique_ptr<PriceArchive> folder_;
    std::unique_ptr<PriceArchive> own_;
    std::string portfolioPath_;
    std::vector<ArchivedBooking> pending_;
    std::vector<std::string> forgotten_;
    // The folder's bookings of the portfolio went into its own archive.
    bool movedFromFolder_ = false;
    // An own archive this program cannot read, and why.
    std::vector<std::uint8_t> ownUnreadable_;
    std::string ownProblem_;
};

// A save with the portfolio's history: what was written, and why the
// history was not kept where it failed (the file is written all the same).
struct HistorySave {
    bool written = false;
    std::string archiveError;
};

// Writes the portfolio with its history around `write`, which writes the
// file and is handed the image of a sealed portfolio's own archive (empty
// for a plain one): before it the archive image is made (at most
// kMaxSealedArchiveBytes), after it the waiting bookings go into the
// folder's archive (PortfolioHistory::AfterSave).
HistorySave WriteWithHistory(PortfolioHistory& history, const PortfolioHeader& header,
                             const std::string& target,
                             const std::function<bool(std::span<const std::uint8_t>)>& write);

// What the returns of `content` need from every archive of the portfolio:
// the prices of its records' securities (of `wkn` alone when given), the
// rates of their currencies, of the prices' currencies and of the home
// currency, and its dated bookings. nullopt when no archive can be read,
// `error` then saying why.
std::optional<MarketHistory> MarketHistoryOf(PortfolioHistory& history,
                                             const PortfolioFileContent& content,
                                             const CurrencyTable& table,
                                             const std::optional<std::string>& wkn,
                                             std::string* error = nullptr);

// Every date of a rate file into the archive, in one transaction.
bool ArchiveRateHistory(PriceArchive& archive, const EuroRateHistory& history,
                        std::string* error = nullptr);

// The rates the user typed in the rate walk (rows of the table), dated
// `day`, as units per EUR: home units per EUR (1 for the Euro, the fixed
// rate for a currency it replaced, else the walk's own Euro row or the
// archive's rate of the home currency of that day) divided by the row's rate. Rows without an
// ISO code, with a rate not above 0, or of a currency with a fixed Euro
// rate are left out; nothing is written when the home currency has no rate
// per EUR.
bool ArchiveTypedRates(PriceArchive& archive, const CurrencyTable& table,
                       const std::vector<int>& rows, const std::string& homeIso, int day,
                       std::string* error = nullptr);

// The prices typed in the price walk, dated `day`.
struct TypedPrice {
    std::string wkn;
    double price = 0;
    std::string currency;  // PriceCurrencyOf
};
bool ArchiveTypedPrices(PriceArchive& archive, const std::vector<TypedPrice>& prices, int day,
                        std::string* error = nullptr);

}  // namespace falbrix
