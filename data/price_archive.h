// The price archive: an SQLite database beside the currency file
// ("Kursarchiv.db") that keeps what the portfolio file cannot: every price
// and exchange rate the program has read or been typed, the dates of income
// and limit-fee bookings, the ISINs and ticker symbols of securities, and
// the internet sources of prices. It is a cache of history: a missing,
// locked or damaged archive is reported by the history features and never
// stops a portfolio from opening or saving.
//
// Securities and currencies are small integer ids, days calendar day
// numbers (data/dates.h), prices REAL; the histories are WITHOUT ROWID
// tables keyed by (security, day) and (currency, day). Every statement is
// prepared with bound parameters. The schema's version is `user_version`,
// raised one migration at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace falbrix {

inline constexpr const char* kArchiveFileName = "Kursarchiv.db";
// The schema this program writes; an archive of a newer one is refused.
inline constexpr int kArchiveSchemaVersion = 2;

// The archive beside a currency file: the same folder, "Kursarchiv.db".
std::string ArchivePathBeside(const std::string& currencyFile);

// Where a price came from.
enum class PriceOrigin : int {
    kTyped = 1,        // the price walk
    kImport = 2,       // a price list of many securities
    kHistoryFile = 3,  // one security's history file
    kInternet = 4,
};

enum class BookingKind : int {
    kIncome = 1,  // interest, dividends, subscription rights
    kLimitFee = 2,
};

struct ArchivedPrice {
    int day = 0;
    double price = 0;
    std::string currency;  // ISO code, "%" for a bond's percent; empty: the security's own
    PriceOrigin source = PriceOrigin::kImport;
    friend bool operator==(const ArchivedPrice&, const ArchivedPrice&) = default;
};

struct ArchivedRate {
    int day = 0;
    double perEuro = 0;  // units of the currency per 1 EUR
    friend bool operator==(const ArchivedRate&, const ArchivedRate&) = default;
};

struct ArchivedBooking {
    std::string wkn;
    int day = 0;
    BookingKind kind = BookingKind::kIncome;
    double amount = 0;     // in the portfolio's home currency of that day
    std::string currency;  // its ISO code; the Euro's change of a portfolio leaves it as it was
    friend bool operator==(const ArchivedBooking&, const ArchivedBooking&) = default;
};

// An internet source of prices: a name, an address template with {WKN},
// {ISIN} or {SYMBOL} (or none: one list for all), and whether it is used.
struct PriceSourceEntry {
    std::int64_t id = 0;  // 0 for one not stored yet
    std::string name;
    std::string urlTemplate;
    bool active = true;
    friend bool operator==(const PriceSourceEntry&, const PriceSourceEntry&) = default;
};

// A security's identifiers beside its WKN.
struct SecurityIdentifiers {
    std::string wkn;
    std::string isin;    // empty when none is known
    std::string symbol;  // the ticker symbol the user gave it
};

// One connection to an archive. Errors are kept, in the user's words, in
// LastError(); the caller adds its frame ("Das Kursarchiv kann nicht
// gelesen werden: …"). A read that fails returns what it had read and
// leaves Failed() set until ClearError().
class PriceArchive {
  public:
    static constexpr int kFirstDay = std::numeric_limits<int>::min();
    static constexpr int kLastDay = std::numeric_limits<int>::max();

    ~PriceArchive();
    PriceArchive(const PriceArchive&) = delete;
    PriceArchive& operator=(const PriceArchive&) = delete;

    // The archive at `path` for reading and writing what it holds; never
    // creates one: a missing file is an error. A read-only file opens for
    // reading only.
    static std::unique_ptr<PriceArchive> Open(const std::string& path, std::string& error);
    // The same, creating the file (and its schema) when it is missing.
    static std::unique_ptr<PriceArchive> OpenOrCreate(const std::string& path, std::string& error);
    // An empty archive in memory: a sealed portfolio's own.
    static std::unique_ptr<PriceArchive> InMemory(std::string& error);
    // An archive in memory from the image Image() gave.
    static std::unique_ptr<PriceArchive> FromImage(std::span<const std::uint8_t> image,
                                                   std::string& error);
    // The whole database as bytes (an in-memory archive's way into a sealed
    // file); nullopt on failure.
    std::optional<std::vector<std::uint8_t>> Image();

    const std::string& Path() const { return path_; }
    bool ReadOnly() const { return readOnly_; }
    const std::string& LastError() const { return error_; }
    bool Failed() const { return failed_; }
    void ClearError() {
        failed_ = false;
        error_.clear();
    }

    // One transaction around an import or a save: nothing of it is kept
    // unless Commit succeeds. Transactions do not nest.
    bool Begin();
    bool Commit();
    void Rollback();

    // --- prices
    // Replaces the price of that security and day.
    bool PutPrice(std::string_view wkn, int day, double price, std::string_view currency,
                  PriceOrigin source);
    // The newest day with a price of the security.
    std::optional<int> NewestPriceDay(std::string_view wkn);
    // Its prices from `from` to `to` (days, both included), oldest first.
    std::vector<ArchivedPrice> Prices(std::string_view wkn, int from = kFirstDay,
                                      int to = kLastDay);
    // Every price of every security of `wkns`, oldest first per security;
    // `visit` gets the WKN as asked, in the order of `wkns`. One query per
    // security, read in key order.
    bool ForEachPrice(
        const std::vector<std::string>& wkns, int from, int to,
        const std::function<void(const std::string& wkn, const ArchivedPrice&)>& visit);
    // How many prices the archive holds.
    std::int64_t PriceCount();
    // The WKNs of every security with a price.
    std::vector<std::string> PricedSecurities();

    // --- exchange rates, in units per EUR
    bool PutRate(std::string_view iso, int day, double perEuro);
    std::vector<ArchivedRate> Rates(std::string_view iso, int from = kFirstDay, int to = kLastDay);
    // The currencies with rates.
    std::vector<std::string> RateCurrencies();
    std::optional<int> NewestRateDay();
    std::optional<int> OldestRateDay();

    // --- dated bookings of one portfolio (`portfolio`: its key, the file's
    // path; empty for a sealed portfolio's own archive)
    bool PutBooking(std::string_view portfolio, const ArchivedBooking& booking);
    std::vector<ArchivedBooking> Bookings(std::string_view portfolio);
    // Takes the bookings of a WKN out (its last record was deleted).
    bool ForgetBookings(std::string_view portfolio, std::string_view wkn);
    // Takes every booking of a portfolio out (it moved into a sealed file).
    // What is deleted is overwritten in the file (secure_delete), and
    // Scrub then empties the write-ahead log of the pages that held it.
    bool DeleteBookings(std::string_view portfolio);
    bool Scrub();
    // The bookings of one key copied under another (a save under a new name).
    bool CopyBookings(std::string_view from, std::string_view to);

    // --- identifiers
    // The ISIN of a WKN; an ISIN belongs to one WKN, so it leaves any other.
    bool AssignIsin(std::string_view wkn, std::string_view isin);
    bool AssignSymbol(std::string_view wkn, std::string_view symbol);
    std::optional<std::string> WknOfIsin(std::string_view isin);
    SecurityIdentifiers IdentifiersOf(std::string_view wkn);
    // Every ISIN -> WKN the archive knows.
    std::map<std::string, std::string> IsinAssignments();
    // Every security with an ISIN or a symbol.
    std::vector<SecurityIdentifiers> Identifiers();

    // --- internet sources and settings
    std::vector<PriceSourceEntry> Sources();
    // Stores a new source (id 0, which is then set) or replaces one.
    bool PutSource(PriceSourceEntry& source);
    bool DeleteSource(std::int64_t id);
    std::optional<std::string> Setting(std::string_view key);
    bool PutSetting(std::string_view key, std::string_view value);

    // The schema version the file holds (after migration: the current one).
    int SchemaVersion();

  private:
    PriceArchive() = default;
    static std::unique_ptr<PriceArchive> Connect(const std::string& path, int flags, bool create,
                                                 std::string& error);
    bool Prepare();
    bool Migrate();
    bool Fail(const char* what);
    bool LoadCurrencyCodes();
    sqlite3_stmt* Statement(int which);
    std::optional<std::int64_t> SecurityId(std::string_view wkn, bool create);
    std::optional<std::int64_t> CurrencyId(std::string_view code, bool create);
    std::optional<std::int64_t> PortfolioId(std::string_view key, bool create);
    bool Exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::string path_;
    bool readOnly_ = false;
    bool create_ = false;  // a missing schema may be made (not for a mere read)
    bool inTransaction_ = false;
    bool failed_ = false;
    std::string error_;
    std::vector<sqlite3_stmt*> statements_;
    std::map<std::string, std::int64_t, std::less<>> securityIds_, currencyIds_;
    std::map<std::int64_t, std::string> currencyCodes_;
};

}  // namespace falbrix
