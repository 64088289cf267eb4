/*
 * Keeps a SQLite archive of price histories, currency rates, dated bookings, security identifiers,
 * internet sources and settings. The factories prepare a connection and let Migrate check or build
 * the schema before a caller gets the object. After that, the methods turn text keys into row ids,
 * borrow a cached prepared statement through Use and step it. Ids and currency codes are cached in
 * maps that Rollback empties, because they may stem from the undone transaction. Failures are kept
 * in error_ and failed_, so a method that returns a list or an optional gives the same empty
 * result for "nothing there" and for an error. Writes made outside Begin and Commit take effect
 * one statement at a time.
 */
#include "data/price_archive.h"

#include <cstring>
#include <filesystem>

#include "data/sqlite_library.h"

namespace falbrix {

namespace {

// The library's table; Connect makes sure it was loaded before anything
// else calls it.
const SqliteLibrary& Sql() {
    return SystemSqliteLibrary().functions;
}

// "FBXA": tells our archive from any other SQLite file.
constexpr int kApplicationId = 0x46425841;
// A writer that holds the archive is waited for this long.
constexpr int kBusyMilliseconds = 1000;

// One migration per schema version: migration i takes version i to i + 1.
constexpr const char* kMigrations[] = {
    // 0 -> 1: the histories, the dated bookings and the ISINs.
    "CREATE TABLE security(id INTEGER PRIMARY KEY, wkn TEXT NOT NULL UNIQUE, isin TEXT UNIQUE);"
    "CREATE TABLE currency(id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE);"
    "CREATE TABLE price(security INTEGER NOT NULL, day INTEGER NOT NULL, price REAL NOT NULL,"
    " currency INTEGER, source INTEGER NOT NULL, PRIMARY KEY(security, day)) WITHOUT ROWID;"
    "CREATE TABLE rate(currency INTEGER NOT NULL, day INTEGER NOT NULL, per_euro REAL NOT NULL,"
    " PRIMARY KEY(currency, day)) WITHOUT ROWID;"
    "CREATE TABLE portfolio(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);"
    "CREATE TABLE booking(id INTEGER PRIMARY KEY, portfolio INTEGER NOT NULL,"
    " security INTEGER NOT NULL, day INTEGER NOT NULL, kind INTEGER NOT NULL,"
    " amount REAL NOT NULL);"
    "CREATE INDEX booking_of ON booking(portfolio, security);",
    // 1 -> 2: the internet sources, the ticker symbols, the settings and the
    // currency of a booking.
    "ALTER TABLE security ADD COLUMN symbol TEXT;"
    "CREATE TABLE source(id INTEGER PRIMARY KEY, name TEXT NOT NULL, template TEXT NOT NULL,"
    " active INTEGER NOT NULL DEFAULT 1);"
    "CREATE TABLE setting(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
    "ALTER TABLE booking ADD COLUMN currency TEXT;",
};
// Two migrations mean schema version 2. The check ties both numbers together, so the loop in
// Migrate, which runs up to kArchiveSchemaVersion, cannot index past the table. A new migration
// goes at the end and needs the constant raised; an existing entry must stay as it is, since files
// already past that version never run it again.
static_assert(std::size(kMigrations) == kArchiveSchemaVersion);

// Each enumerator is the index of its text in kSql and of its slot in statements_, so both lists
// must keep the same order. A text too many does not compile, but one too few leaves a null entry
// at the end, and two swapped texts compile without complaint.
enum Statement {
    kFindSecurity,
    kAddSecurity,
    kFindCurrency,
    kAddCurrency,
    kCurrencyCodes,
    // The key is (security, day), so a second price for the same day replaces the first one
    // together with its currency and source.
    kPutPrice,
    // An aggregate over no rows still returns one row, holding NULL. That is why the callers test
    // Null(0) as well as the step result; the same goes for kNewestRate and kOldestRate.
    kNewestPrice,
    kPrices,
    kPriceCount,
    kPricedSecurities,
    kPutRate,
    kRates,
    kRateCurrencies,
    kNewestRate,
    kOldestRate,
    kFindPortfolio,
    kAddPortfolio,
    kPutBooking,
    // Sorted by day and then by id, so bookings of the same day come back in the order they were
    // stored.
    kBookings,
    kForgetBookings,
    // The rows are inserted in the order of their old ids, so the new ids keep the sequence within
    // a day that kBookings sorts by.
    kCopyBookings,
    kDeleteBookings,
    kClearIsin,
    kSetIsin,
    kSetSymbol,
    kWknOfIsin,
    kIdentifiers,
    kIsins,
    kAllIdentifiers,
    kSources,
    kAddSource,
    kReplaceSource,
    kDeleteSource,
    kSetting,
    kPutSetting,
    // Not a statement: the number of them, which sizes kSql and statements_.
    kStatementCount
};

// Prepared on first use: an archive of an older schema that is only read
// never prepares what it lacks.
constexpr const char* kSql[kStatementCount] = {
    "SELECT id FROM security WHERE wkn = ?1",
    "INSERT INTO security(wkn) VALUES (?1)",
    "SELECT id FROM currency WHERE code = ?1",
    "INSERT INTO currency(code) VALUES (?1)",
    "SELECT id, code FROM currency",
    "INSERT OR REPLACE INTO price(security, day, price, currency, source)"
    " VALUES (?1, ?2, ?3, ?4, ?5)",
    "SELECT max(day) FROM price WHERE security = ?1",
    "SELECT day, price, currency, source FROM price WHERE security = ?1 AND day BETWEEN ?2 AND ?3"
    " ORDER BY day",
    "SELECT count(*) FROM price",
    "SELECT wkn FROM security WHERE id IN (SELECT DISTINCT security FROM price) ORDER BY wkn",
    "INSERT OR REPLACE INTO rate(currency, day, per_euro) VALUES (?1, ?2, ?3)",
    "SELECT day, per_euro FROM rate WHERE currency = ?1 AND day BETWEEN ?2 AND ?3 ORDER BY day",
    "SELECT code FROM currency WHERE id IN (SELECT DISTINCT currency FROM rate) ORDER BY code",
    "SELECT max(day) FROM rate",
    "SELECT min(day) FROM rate",
    "SELECT id FROM portfolio WHERE key = ?1",
    "INSERT INTO portfolio(key) VALUES (?1)",
    "INSERT INTO booking(portfolio, security, day, kind, amount, currency)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
    "SELECT s.wkn, b.day, b.kind, b.amount, b.currency FROM booking b"
    " JOIN security s ON s.id = b.security WHERE b.portfolio = ?1 ORDER BY b.day, b.id",
    "DELETE FROM booking WHERE portfolio = ?1 AND security = ?2",
    "INSERT INTO booking(portfolio, security, day, kind, amount, currency)"
    " SELECT ?2, security, day, kind, amount, currency FROM booking WHERE portfolio = ?1"
    " ORDER BY id",
    "DELETE FROM booking WHERE portfolio = ?1",
    "UPDATE security SET isin = NULL WHERE isin = ?1 AND id <> ?2",
    "UPDATE security SET isin = ?2 WHERE id = ?1",
    "UPDATE security SET symbol = ?2 WHERE id = ?1",
    "SELECT wkn FROM security WHERE isin = ?1",
    "SELECT isin, symbol FROM security WHERE wkn = ?1",
    "SELECT isin, wkn FROM security WHERE isin IS NOT NULL",
    "SELECT wkn, isin, symbol FROM security WHERE isin IS NOT NULL OR symbol IS NOT NULL"
    " ORDER BY wkn",
    "SELECT id, name, template, active FROM source ORDER BY id",
    "INSERT INTO source(name, template, active) VALUES (?1, ?2, ?3)",
    "UPDATE source SET name = ?2, template = ?3, active = ?4 WHERE id = ?1",
    "DELETE FROM source WHERE id = ?1",
    "SELECT value FROM setting WHERE key = ?1",
    "INSERT OR REPLACE INTO setting(key, value) VALUES (?1, ?2)",
};

// Resets and clears a statement when the scope ends, however it is left.
class Use {
  public:
    // Takes what Statement() returned, which is null if preparing failed. Test the object before
    // binding or stepping; only the test and the destructor allow for a null statement.
    explicit Use(sqlite3_stmt* statement) : statement_(statement) {}
    // A SELECT left in mid-read would keep its read transaction open and hold up checkpoints.
    // Clearing the bindings keeps values of this use from showing up in the next one, since the
    // statement itself lives on in the cache.
    ~Use() {
        if (statement_) {
            Sql().reset(statement_);
            Sql().clear_bindings(statement_);
        }
    }
    // A copy would reset the shared statement when it dies, while the first owner may still be
    // reading rows from it.
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view need not outlive
    // it. Indexes start at 1, as in ?1, whereas the column numbers of the readers below start at
    // 0.
    Use& Bind(int index, std::string_view text) {
        Sql().bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
        return *this;
    }
    Use& Bind(int index, std::int64_t value) {
        Sql().bind_int64(statement_, index, value);
        return *this;
    }
    // Without this overload a plain int would convert equally well to int64 and to double, and the
    // call would be ambiguous.
    Use& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    Use& Bind(int index, double value) {
        Sql().bind_double(statement_, index, value);
        return *this;
    }
    Use& BindNull(int index) {
        Sql().bind_null(statement_, index);
        return *this;
    }
    int Step() { return Sql().step(statement_); }
    // NULL becomes an empty string. The text is fetched before its length, because column_text may
    // convert the value to UTF-8 and column_bytes then counts the converted bytes.
    std::string Text(int column) const {
        const auto* text = Sql().column_text(statement_, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<std::size_t>(Sql().column_bytes(statement_, column)))
                    : std::string();
    }
    std::int64_t Int(int column) const { return Sql().column_int64(statement_, column); }
    double Real(int column) const { return Sql().column_double(statement_, column); }
    // Int and Real return 0 for NULL, so a caller that must tell a missing value from a real 0
    // asks here first.
    bool Null(int column) const { return Sql().column_type(statement_, column) == SQLITE_NULL; }

  private:
    sqlite3_stmt* statement_;
};

}  // namespace

// Puts the archive in the folder of the currency file: "data/x.txt" gives "data/" plus
// kArchiveFileName. A bare "x.txt" has no parent path, so the result is the file name alone,
// relative to the working directory.
std::string ArchivePathBeside(const std::string& currencyFile) {
    const std::filesystem::path folder = std::filesystem::path(currencyFile).parent_path();
    return (folder / kArchiveFileName).string();
}

// The order matters: the rollback needs a live connection, and the statements are finalized before
// the connection they belong to is closed. Slots that were never prepared are null, which finalize
// ignores. The factories rely on this cleanup whenever they return early with a half-built
// archive.
PriceArchive::~PriceArchive() {
    if (inTransaction_) Rollback();
    for (sqlite3_stmt* s : statements_) Sql().finalize(s);
    if (db_) Sql().close_v2(db_);
}

namespace {

// What went wrong, in the user's words; SQLite's own for the rest.
std::string ReasonOf(sqlite3* db) {
    // SQLite hands out no connection at all when it cannot allocate one, so there is no error code
    // to ask for.
    if (!db) return "zu wenig Speicher";
    // Extended result codes are switched on, and the low byte holds the primary code.
    // SQLITE_IOERR_READ, for instance, is 266, and 266 & 0xFF is 10, which is SQLITE_IOERR.
    switch (Sql().errcode(db) & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "es ist von einem anderen Programm gesperrt";
        case SQLITE_CORRUPT:
            return "die Datei ist beschädigt";
        case SQLITE_NOTADB:
            return "die Datei ist keine SQLite-Datenbank";
        case SQLITE_READONLY:
            return "es darf nicht geschrieben werden";
        case SQLITE_CANTOPEN:
            return "es kann nicht geöffnet werden";
        case SQLITE_FULL:
            return "der Datenträger ist voll";
        case SQLITE_IOERR:
            return "ein Lese- oder Schreibfehler";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "der Zugriff ist nicht erlaubt";
        case SQLITE_NOMEM:
            return "zu wenig Speicher";
        default:
            return std::string("SQLite-Fehler: ") + Sql().errmsg(db);
    }
}

}  // namespace

// The reason is read from the connection's latest error, so call this before another SQLite call
// on db_ replaces it. It returns false so that a caller can write "return Fail(...)". Nothing here
// resets failed_, while error_ is cleared by several methods.
bool PriceArchive::Fail(const char*) {
    error_ = ReasonOf(db_);
    failed_ = true;
    return false;
}

// Runs one or more statements separated by semicolons and stops at the first that fails. SQLite
// allocates the message, so it goes back through SQLite's own free; the stored reason comes from
// the error code instead.
bool PriceArchive::Exec(const char* sql) {
    char* message = nullptr;
    if (Sql().exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    Sql().free(message);
    error_ = ReasonOf(db_);
    failed_ = true;
    return false;
}

// Shared by the factories that open by path. With create unset, the file must exist and may end up
// opened read-only. On any failure it returns null with the reason in error, and the unique_ptr's
// destructor closes whatever was opened.
std::unique_ptr<PriceArchive> PriceArchive::Connect(const std::string& path, int flags, bool create,
                                                    std::string& error) {
    // Comes before the first use of Sql(), including the uses in the archive's destructor, since
    // the function table is usable only if the library was loaded.
    if (const std::string& missing = SystemSqliteLibrary().error; !missing.empty()) {
        error = missing;
        return nullptr;
    }
    std::unique_ptr<PriceArchive> archive(new PriceArchive);
    archive->path_ = path;
    archive->create_ = create;
    archive->statements_.assign(kStatementCount, nullptr);
    const bool inMemory = (flags & SQLITE_OPEN_MEMORY) != 0;
    // Gives a missing file its own message instead of SQLite's general one. A directory or another
    // special file is turned away here too.
    if (!inMemory && !create) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            error = "die Datei " + path + " fehlt";
            return nullptr;
        }
    }
    int rc = Sql().open_v2(path.c_str(), &archive->db_, flags, nullptr);
    // SQLite may open a write-protected file read-only and still report success, even though
    // read-write was asked for. Without this query Migrate and Open would try to write to it.
    if (rc == SQLITE_OK && !inMemory && !create && Sql().db_readonly(archive->db_, "main") == 1)
        archive->readOnly_ = true;
    if (rc != SQLITE_OK && !inMemory && !create) {
        // A file the user may not write is still read.
        Sql().close_v2(archive->db_);
        // The failed open may have left a handle, which was just closed. The pointer is cleared so
        // that the destructor cannot close it a second time.
        archive->db_ = nullptr;
        rc = Sql().open_v2(path.c_str(), &archive->db_, SQLITE_OPEN_READONLY, nullptr);
        archive->readOnly_ = true;
    }
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the message; only a failed
        // allocation leaves it null.
        error = archive->db_ ? Sql().errmsg(archive->db_) : "out of memory";
        return nullptr;
    }
    Sql().extended_result_codes(archive->db_, 1);
    // Set before Migrate, whose BEGIN IMMEDIATE may have to wait for another writer.
    Sql().busy_timeout(archive->db_, kBusyMilliseconds);
    if (!archive->Migrate()) {
        error = archive->error_;
        return nullptr;
    }
    return archive;
}

// Decides whether the file is an archive this code can use, and raises an older one to the current
// schema. Nothing is written until every check has passed, so a refused file stays unchanged.
bool PriceArchive::Migrate() {
    // Reads the first column of the first row as an int. It gives no value if preparing or
    // stepping fails, which keeps an unreadable file apart from a stored 0.
    const auto pragma = [&](const char* sql) -> std::optional<int> {
        sqlite3_stmt* s = nullptr;
        std::optional<int> value;
        if (Sql().prepare_v2(db_, sql, -1, &s, nullptr) == SQLITE_OK && Sql().step(s) == SQLITE_ROW)
            value = Sql().column_int(s, 0);
        Sql().finalize(s);
        return value;
    };
    // Opening a file does not read its contents yet. This is the first real access, so a file that
    // is no database shows up here.
    const std::optional<int> storedVersion = pragma("PRAGMA user_version");
    const std::optional<int> storedApplication = pragma("PRAGMA application_id");
    if (!storedVersion || !storedApplication) return Fail("not readable");
    const int version = *storedVersion, application = *storedApplication;
    // Both numbers are 0 in a fresh SQLite file, so that pair goes on to the table count below.
    // Application id 0 with version 3 belongs to some other program and is refused, and so is any
    // foreign id.
    if (application != kApplicationId && !(application == 0 && version == 0)) {
        error_ = "die Datei ist kein Kursarchiv";
        return false;
    }
    // The tables of a later schema are unknown here, so the file is refused rather than read or
    // written by guesswork.
    if (version > kArchiveSchemaVersion) {
        error_ =
            "es stammt von einer neueren Programmversion (Schema " + std::to_string(version) + ")";
        return false;
    }
    if (version == kArchiveSchemaVersion) return true;
    if (version == 0) {
        // An empty file is a new archive; an SQLite file with tables of its
        // own is someone else's.
        const std::optional<int> tables = pragma("SELECT count(*) FROM sqlite_schema");
        if (!tables) return Fail("not readable");
        if (*tables != 0) {
            error_ = "die Datei ist kein Kursarchiv";
            return false;
        }
        // A reader leaves an empty file as it found it.
        if (!create_) {
            error_ = "es ist leer";
            return false;
        }
    }
    // An old archive that may not be written is read as it is.
    if (readOnly_) {
        if (version == 0) error_ = "es ist leer";
        return version > 0;
    }
    // Takes the write lock at once, so a busy file is noticed before the first change. All steps
    // and the version stamp share this transaction: after an interruption the file is still
    // entirely at its old version.
    if (!Exec("BEGIN IMMEDIATE")) return false;
    // Migration i leads from version i to i + 1. A version 1 file runs only kMigrations[1], a new
    // one runs both.
    for (int step = version; step < kArchiveSchemaVersion; ++step) {
        if (!Exec(kMigrations[step])) {
            // The ROLLBACK may fail itself and overwrite error_, for example when SQLite has
            // already rolled back on its own. The first reason is the one to report.
            const std::string failed = error_;
            Exec("ROLLBACK");
            error_ =
                "cannot bring the schema to version " + std::to_string(step + 1) + ": " + failed;
            return false;
        }
    }
    const std::string pragmas = "PRAGMA user_version = " + std::to_string(kArchiveSchemaVersion) +
                                "; PRAGMA application_id = " + std::to_string(kApplicationId);
    if (!Exec(pragmas.c_str()) || !Exec("COMMIT")) {
        const std::string failed = error_;
        Exec("ROLLBACK");
        error_ = failed;
        return false;
    }
    return true;
}

std::unique_ptr<PriceArchive> PriceArchive::Open(const std::string& path, std::string& error) {
    auto archive = Connect(path, SQLITE_OPEN_READWRITE, false, error);
    if (archive && !archive->readOnly_) {
        // A reader beside a writer; the archive is a cache, so a lost last
        // transaction at a power cut is acceptable where corruption is not.
        archive->Exec("PRAGMA journal_mode = WAL");
        archive->Exec("PRAGMA synchronous = NORMAL");
        // What a sealed portfolio takes out must not stay in free pages.
        archive->Exec("PRAGMA secure_delete = ON");
    }
    return archive;
}

std::unique_ptr<PriceArchive> PriceArchive::OpenOrCreate(const std::string& path,
                                                         std::string& error) {
    auto archive = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true, error);
    if (archive) {
        // The journal mode is stored in the file, but synchronous and secure_delete hold only for
        // this connection and must be set each time. They come after Connect because the journal
        // mode cannot be switched inside a transaction, and Migrate has committed its own by then.
        if (!archive->Exec("PRAGMA journal_mode = WAL") ||
            !archive->Exec("PRAGMA synchronous = NORMAL") ||
            !archive->Exec("PRAGMA secure_delete = ON")) {
            error = archive->error_;
            return nullptr;
        }
    }
    return archive;
}

std::unique_ptr<PriceArchive> PriceArchive::InMemory(std::string& error) {
    return Connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, true, error);
}

// Builds an archive in memory from the bytes of a database file, such as Image() returns. The
// caller's bytes are copied, so a migration or later writes never reach them.
std::unique_ptr<PriceArchive> PriceArchive::FromImage(std::span<const std::uint8_t> image,
                                                      std::string& error) {
    if (const std::string& missing = SystemSqliteLibrary().error; !missing.empty()) {
        error = missing;
        return nullptr;
    }
    std::unique_ptr<PriceArchive> archive(new PriceArchive);
    archive->path_ = ":memory:";
    // Lets Migrate build the schema if the image holds no tables yet, instead of refusing it as
    // empty.
    archive->create_ = true;
    archive->statements_.assign(kStatementCount, nullptr);
    if (Sql().open_v2(":memory:", &archive->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY,
                      nullptr) != SQLITE_OK) {
        error = "zu wenig Speicher";
        return nullptr;
    }
    Sql().extended_result_codes(archive->db_, 1);
    // SQLite takes the copy it may grow and free itself.
    auto* copy = static_cast<unsigned char*>(Sql().malloc64(image.size() ? image.size() : 1));
    if (!copy) {
        error = "zu wenig Speicher";
        return nullptr;
    }
    if (!image.empty()) std::memcpy(copy, image.data(), image.size());
    // With FREEONCLOSE the copy belongs to SQLite from this call on, even if the call fails.
    // Freeing it in the error branch would free it twice.
    if (Sql().deserialize(archive->db_, "main", copy, static_cast<sqlite3_int64>(image.size()),
                          static_cast<sqlite3_int64>(image.size()),
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
        SQLITE_OK) {
        error = Sql().errmsg(archive->db_);
        return nullptr;
    }
    // A damaged image must be refused before anything trusts it.
    {
        sqlite3_stmt* s = nullptr;
        bool ok =
            Sql().prepare_v2(archive->db_, "PRAGMA quick_check", -1, &s, nullptr) == SQLITE_OK;
        if (ok) {
            // A sound database yields a single row reading "ok"; otherwise the rows describe
            // problems. The first row is therefore enough.
            ok = Sql().step(s) == SQLITE_ROW &&
                 std::strcmp(reinterpret_cast<const char*>(Sql().column_text(s, 0)), "ok") == 0;
        }
        Sql().finalize(s);
        if (!ok) {
            error = "das Kursarchiv im Depot ist beschädigt";
            return nullptr;
        }
    }
    if (!archive->Migrate()) {
        error = archive->error_;
        return nullptr;
    }
    return archive;
}

// Returns the whole database as bytes that FromImage can load. SQLite allocates its buffer, so it
// is copied into the vector and then released with SQLite's free.
std::optional<std::vector<std::uint8_t>> PriceArchive::Image() {
    sqlite3_int64 size = 0;
    unsigned char* bytes = Sql().serialize(db_, "main", &size, 0);
    if (!bytes) {
        Fail("cannot serialize");
        return std::nullopt;
    }
    std::vector<std::uint8_t> image(bytes, bytes + size);
    Sql().free(bytes);
    return image;
}

// Returns the one shared statement for this index, prepared on the first call and kept until the
// destructor. Two Use objects must not hold the same index at once, as the first to end would
// reset the other. A failed preparation leaves the slot null, so the next call tries again.
sqlite3_stmt* PriceArchive::Statement(int which) {
    sqlite3_stmt*& s = statements_[static_cast<std::size_t>(which)];
    if (!s && Sql().prepare_v3(db_, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
                  SQLITE_OK) {
        Fail("cannot prepare");
        s = nullptr;
    }
    return s;
}

// Transactions do not nest: a second Begin is refused and leaves the open one untouched. Grouping
// many writes between Begin and Commit also spares a commit for every row.
bool PriceArchive::Begin() {
    if (inTransaction_) {
        error_ = "a transaction is already open";
        return false;
    }
    if (!Exec("BEGIN IMMEDIATE")) return false;
    inTransaction_ = true;
    return true;
}

bool PriceArchive::Commit() {
    if (!inTransaction_) {
        error_ = "no transaction is open";
        return false;
    }
    // A COMMIT that fails, for instance on a busy file, can leave the transaction open. Rolling
    // back brings the archive to a known state, so after a false result the whole group of writes
    // has to be repeated.
    if (!Exec("COMMIT")) {
        const std::string failed = error_;
        Rollback();
        error_ = failed;
        return false;
    }
    inTransaction_ = false;
    return true;
}

// Does nothing without an open transaction, and keeps the earlier error_ so that the cause of the
// rollback stays readable.
void PriceArchive::Rollback() {
    if (!inTransaction_) return;
    const std::string kept = error_;
    Exec("ROLLBACK");
    error_ = kept;
    inTransaction_ = false;
    // Ids made inside the transaction are gone with it.
    securityIds_.clear();
    currencyIds_.clear();
    currencyCodes_.clear();
}

// Looks in the cache, then in the table, and adds a row only if create is set. No value means
// either "unknown" or "failed"; a caller that must tell them apart clears error_ first and looks
// at it afterwards. Misses are not cached, so a security added later is still found.
std::optional<std::int64_t> PriceArchive::SecurityId(std::string_view wkn, bool create) {
    if (const auto found = securityIds_.find(wkn); found != securityIds_.end())
        return found->second;
    {
        Use find(Statement(kFindSecurity));
        if (!find) return std::nullopt;
        find.Bind(1, wkn);
        const int rc = find.Step();
        if (rc == SQLITE_ROW) {
            const std::int64_t id = find.Int(0);
            securityIds_.emplace(std::string(wkn), id);
            return id;
        }
        if (rc != SQLITE_DONE) {
            Fail("cannot read");
            return std::nullopt;
        }
    }
    if (!create) return std::nullopt;
    Use add(Statement(kAddSecurity));
    if (!add || add.Bind(1, wkn).Step() != SQLITE_DONE) {
        Fail("cannot write");
        return std::nullopt;
    }
    // Must be read before any other insert on this connection, which would change it.
    const std::int64_t id = Sql().last_insert_rowid(db_);
    securityIds_.emplace(std::string(wkn), id);
    return id;
}

// Works like SecurityId but fills two maps, code to id for writing and id to code for reading
// prices. Both must change together.
std::optional<std::int64_t> PriceArchive::CurrencyId(std::string_view code, bool create) {
    if (const auto found = currencyIds_.find(code); found != currencyIds_.end())
        return found->second;
    {
        Use find(Statement(kFindCurrency));
        if (!find) return std::nullopt;
        find.Bind(1, code);
        const int rc = find.Step();
        if (rc == SQLITE_ROW) {
            const std::int64_t id = find.Int(0);
            currencyIds_.emplace(std::string(code), id);
            currencyCodes_.emplace(id, std::string(code));
            return id;
        }
        if (rc != SQLITE_DONE) {
            Fail("cannot read");
            return std::nullopt;
        }
    }
    if (!create) return std::nullopt;
    Use add(Statement(kAddCurrency));
    if (!add || add.Bind(1, code).Step() != SQLITE_DONE) {
        Fail("cannot write");
        return std::nullopt;
    }
    const std::int64_t id = Sql().last_insert_rowid(db_);
    currencyIds_.emplace(std::string(code), id);
    currencyCodes_.emplace(id, std::string(code));
    return id;
}

// Not cached, so each call asks the table and Rollback has nothing to forget for portfolios.
std::optional<std::int64_t> PriceArchive::PortfolioId(std::string_view key, bool create) {
    {
        Use find(Statement(kFindPortfolio));
        if (!find) return std::nullopt;
        const int rc = find.Bind(1, key).Step();
        if (rc == SQLITE_ROW) return find.Int(0);
        if (rc != SQLITE_DONE) {
            Fail("cannot read");
            return std::nullopt;
        }
    }
    if (!create) return std::nullopt;
    Use add(Statement(kAddPortfolio));
    if (!add || add.Bind(1, key).Step() != SQLITE_DONE) {
        Fail("cannot write");
        return std::nullopt;
    }
    return Sql().last_insert_rowid(db_);
}

// Adds the security and the currency if they are new, then stores or replaces the day's price. An
// empty currency is stored as NULL and comes back as an empty string. SQLite binds a NaN as NULL,
// which the NOT NULL price column refuses, so such a call returns false.
bool PriceArchive::PutPrice(std::string_view wkn, int day, double price, std::string_view currency,
                            PriceOrigin source) {
    const auto security = SecurityId(wkn, true);
    if (!security) return false;
    std::optional<std::int64_t> currencyId;
    if (!currency.empty() && !(currencyId = CurrencyId(currency, true))) return false;
    Use put(Statement(kPutPrice));
    if (!put) return false;
    put.Bind(1, *security).Bind(2, day).Bind(3, price);
    if (currencyId)
        put.Bind(4, *currencyId);
    else
        put.BindNull(4);
    put.Bind(5, static_cast<int>(source));
    if (put.Step() != SQLITE_DONE) return Fail("cannot write a price");
    return true;
}

std::optional<int> PriceArchive::NewestPriceDay(std::string_view wkn) {
    const auto security = SecurityId(wkn, false);
    if (!security) return std::nullopt;
    Use newest(Statement(kNewestPrice));
    if (!newest || newest.Bind(1, *security).Step() != SQLITE_ROW || newest.Null(0))
        return std::nullopt;
    return static_cast<int>(newest.Int(0));
}

// Visits the securities in the order given, each one's days ascending, with from and to both
// included. Unknown securities are skipped. visit runs while the price statement is in mid-read,
// so it must not call ForEachPrice or Prices on this archive. If reading fails, rows already
// visited are not taken back.
bool PriceArchive::ForEachPrice(
    const std::vector<std::string>& wkns, int from, int to,
    const std::function<void(const std::string& wkn, const ArchivedPrice&)>& visit) {
    // The codes once, so that a row costs no lookup.
    if (currencyCodes_.empty() && !LoadCurrencyCodes()) return false;
    // One object is refilled for every row, so visit must copy what it wants to keep.
    ArchivedPrice price;
    // Cleared so that, after SecurityId returns no value, a non-empty error_ means a failed read
    // and an empty one just an unknown security.
    error_.clear();
    for (const std::string& wkn : wkns) {
        const auto security = SecurityId(wkn, false);
        if (!security) {
            if (!error_.empty()) return false;
            continue;
        }
        Use rows(Statement(kPrices));
        if (!rows) return false;
        rows.Bind(1, *security).Bind(2, from).Bind(3, to);
        int rc;
        while ((rc = rows.Step()) == SQLITE_ROW) {
            price.day = static_cast<int>(rows.Int(0));
            price.price = rows.Real(1);
            if (rows.Null(2)) {
                price.currency.clear();
            } else {
                auto code = currencyCodes_.find(rows.Int(2));
                // Another program may have added a currency since the codes were read.
                if (code == currencyCodes_.end() && LoadCurrencyCodes())
                    code = currencyCodes_.find(rows.Int(2));
                // The map may also be incomplete because CurrencyId had entered only single codes,
                // which kept the first load from running. An id still missing after the reload has
                // no row in currency, and the read stops instead of passing on a price without its
                // currency.
                if (code == currencyCodes_.end()) return Fail("cannot read prices");
                price.currency = code->second;
            }
            price.source = static_cast<PriceOrigin>(rows.Int(3));
            visit(wkn, price);
        }
        if (rc != SQLITE_DONE) return Fail("cannot read prices");
    }
    return true;
}

// Adds to both maps or overwrites entries, but removes none, so it can run again at any time.
bool PriceArchive::LoadCurrencyCodes() {
    Use codes(Statement(kCurrencyCodes));
    if (!codes) return false;
    int rc;
    while ((rc = codes.Step()) == SQLITE_ROW) {
        currencyCodes_[codes.Int(0)] = codes.Text(1);
        currencyIds_[codes.Text(1)] = codes.Int(0);
    }
    if (rc != SQLITE_DONE) return Fail("cannot read");
    return true;
}

// Collects what ForEachPrice visits. After a failed read the list holds the rows read up to then,
// and only error_ and failed_ show that it is incomplete.
std::vector<ArchivedPrice> PriceArchive::Prices(std::string_view wkn, int from, int to) {
    std::vector<ArchivedPrice> prices;
    ForEachPrice({std::string(wkn)}, from, to,
                 [&](const std::string&, const ArchivedPrice& p) { prices.push_back(p); });
    return prices;
}

std::int64_t PriceArchive::PriceCount() {
    Use count(Statement(kPriceCount));
    if (!count || count.Step() != SQLITE_ROW) return 0;
    return count.Int(0);
}

std::vector<std::string> PriceArchive::PricedSecurities() {
    std::vector<std::string> wkns;
    Use rows(Statement(kPricedSecurities));
    if (!rows) return wkns;
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) wkns.push_back(rows.Text(0));
    if (rc != SQLITE_DONE) Fail("cannot read");
    return wkns;
}

// Stores one rate per currency and day; a later call for the same day replaces the value.
bool PriceArchive::PutRate(std::string_view iso, int day, double perEuro) {
    const auto currency = CurrencyId(iso, true);
    if (!currency) return false;
    Use put(Statement(kPutRate));
    if (!put) return false;
    if (put.Bind(1, *currency).Bind(2, day).Bind(3, perEuro).Step() != SQLITE_DONE)
        return Fail("cannot write a rate");
    return true;
}

std::vector<ArchivedRate> PriceArchive::Rates(std::string_view iso, int from, int to) {
    std::vector<ArchivedRate> rates;
    const auto currency = CurrencyId(iso, false);
    if (!currency) return rates;
    Use rows(Statement(kRates));
    if (!rows) return rates;
    rows.Bind(1, *currency).Bind(2, from).Bind(3, to);
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW)
        rates.push_back({static_cast<int>(rows.Int(0)), rows.Real(1)});
    if (rc != SQLITE_DONE) Fail("cannot read rates");
    return rates;
}

std::vector<std::string> PriceArchive::RateCurrencies() {
    std::vector<std::string> codes;
    Use rows(Statement(kRateCurrencies));
    if (!rows) return codes;
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) codes.push_back(rows.Text(0));
    if (rc != SQLITE_DONE) Fail("cannot read rates");
    return codes;
}

// Looks across all currencies, not at a single one, and gives no value while the table is empty.
std::optional<int> PriceArchive::OldestRateDay() {
    Use oldest(Statement(kOldestRate));
    if (!oldest || oldest.Step() != SQLITE_ROW || oldest.Null(0)) return std::nullopt;
    return static_cast<int>(oldest.Int(0));
}

std::optional<int> PriceArchive::NewestRateDay() {
    Use newest(Statement(kNewestRate));
    if (!newest || newest.Step() != SQLITE_ROW || newest.Null(0)) return std::nullopt;
    return static_cast<int>(newest.Int(0));
}

// Always appends: the same booking put twice is stored twice. To replace a security's bookings,
// call ForgetBookings first. The currency is kept as text in the row itself, not as an id as it is
// for prices.
bool PriceArchive::PutBooking(std::string_view portfolio, const ArchivedBooking& booking) {
    const auto key = PortfolioId(portfolio, true);
    // The security is looked up only once the portfolio is known, so a failure there does not
    // leave a new security row behind.
    const auto security = key ? SecurityId(booking.wkn, true) : std::nullopt;
    if (!security) return false;
    Use put(Statement(kPutBooking));
    if (!put) return false;
    put.Bind(1, *key)
        .Bind(2, *security)
        .Bind(3, booking.day)
        .Bind(4, static_cast<int>(booking.kind))
        .Bind(5, booking.amount);
    if (booking.currency.empty())
        put.BindNull(6);
    else
        put.Bind(6, booking.currency);
    if (put.Step() != SQLITE_DONE) return Fail("cannot write a booking");
    return true;
}

std::vector<ArchivedBooking> PriceArchive::Bookings(std::string_view portfolio) {
    std::vector<ArchivedBooking> bookings;
    const auto key = PortfolioId(portfolio, false);
    if (!key) return bookings;
    Use rows(Statement(kBookings));
    if (!rows) return bookings;
    rows.Bind(1, *key);
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW)
        bookings.push_back({rows.Text(0), static_cast<int>(rows.Int(1)),
                            static_cast<BookingKind>(rows.Int(2)), rows.Real(3), rows.Text(4)});
    if (rc != SQLITE_DONE) Fail("cannot read bookings");
    return bookings;
}

// Removes one security's bookings from one portfolio. If either is unknown there is nothing to
// remove, which counts as success; the error_ cleared at the start tells that apart from a failed
// lookup.
bool PriceArchive::ForgetBookings(std::string_view portfolio, std::string_view wkn) {
    error_.clear();
    const auto key = PortfolioId(portfolio, false);
    const auto security = key ? SecurityId(wkn, false) : std::nullopt;
    if (!security) return error_.empty();
    Use forget(Statement(kForgetBookings));
    if (!forget || forget.Bind(1, *key).Bind(2, *security).Step() != SQLITE_DONE)
        return Fail("cannot write");
    return true;
}

// Removes the bookings only. The portfolio's own row and its id stay and are used again by a later
// PutBooking.
bool PriceArchive::DeleteBookings(std::string_view portfolio) {
    error_.clear();
    const auto key = PortfolioId(portfolio, false);
    if (!key) return error_.empty();
    Use remove(Statement(kDeleteBookings));
    if (!remove || remove.Bind(1, *key).Step() != SQLITE_DONE) return Fail("cannot write");
    return true;
}

// secure_delete overwrites removed content in the database pages, but older page versions can
// still sit in the write-ahead log. This asks SQLite to move the log into the database and cut it
// to zero length. Call it after Commit, since SQLite refuses a checkpoint inside an open write
// transaction.
bool PriceArchive::Scrub() {
    return Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Adds the source's bookings to those the target already has and leaves the source as it is. The
// two keys must differ: copying a portfolio onto itself would double its bookings.
bool PriceArchive::CopyBookings(std::string_view from, std::string_view to) {
    const auto source = PortfolioId(from, false);
    if (!source) return true;
    const auto target = PortfolioId(to, true);
    if (!target) return false;
    Use copy(Statement(kCopyBookings));
    if (!copy || copy.Bind(1, *source).Bind(2, *target).Step() != SQLITE_DONE)
        return Fail("cannot write");
    return true;
}

bool PriceArchive::AssignIsin(std::string_view wkn, std::string_view isin) {
    const auto security = SecurityId(wkn, true);
    if (!security) return false;
    {
        // The isin column is UNIQUE, so the code has to be taken from its previous holder first.
        // If security 3 holds it and security 5 is to get it, row 3 is set to NULL and then row 5
        // is written; the reverse order would break the constraint. The latest assignment wins.
        Use clear(Statement(kClearIsin));
        if (!clear || clear.Bind(1, isin).Bind(2, *security).Step() != SQLITE_DONE)
            return Fail("cannot write");
    }
    Use set(Statement(kSetIsin));
    if (!set) return false;
    set.Bind(1, *security);
    // NULL removes the assignment. A UNIQUE column accepts any number of NULLs, but only one row
    // with a given text, even an empty one.
    if (isin.empty())
        set.BindNull(2);
    else
        set.Bind(2, isin);
    if (set.Step() != SQLITE_DONE) return Fail("cannot write");
    return true;
}

// Symbols need not be unique, so several securities may share one and no other row is touched.
bool PriceArchive::AssignSymbol(std::string_view wkn, std::string_view symbol) {
    const auto security = SecurityId(wkn, true);
    if (!security) return false;
    Use set(Statement(kSetSymbol));
    if (!set) return false;
    set.Bind(1, *security);
    if (symbol.empty())
        set.BindNull(2);
    else
        set.Bind(2, symbol);
    if (set.Step() != SQLITE_DONE) return Fail("cannot write");
    return true;
}

std::optional<std::string> PriceArchive::WknOfIsin(std::string_view isin) {
    Use find(Statement(kWknOfIsin));
    if (!find || find.Bind(1, isin).Step() != SQLITE_ROW) return std::nullopt;
    return find.Text(0);
}

// The wkn is filled in even if the archive does not know it; the other two fields then stay empty,
// as they do for NULL columns.
SecurityIdentifiers PriceArchive::IdentifiersOf(std::string_view wkn) {
    SecurityIdentifiers ids;
    ids.wkn = wkn;
    Use find(Statement(kIdentifiers));
    if (find && find.Bind(1, wkn).Step() == SQLITE_ROW) {
        ids.isin = find.Text(0);
        ids.symbol = find.Text(1);
    }
    return ids;
}

// Maps ISIN to wkn. The UNIQUE column ensures that no entry overwrites another.
std::map<std::string, std::string> PriceArchive::IsinAssignments() {
    std::map<std::string, std::string> isins;
    Use rows(Statement(kIsins));
    if (!rows) return isins;
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) isins[rows.Text(0)] = rows.Text(1);
    if (rc != SQLITE_DONE) Fail("cannot read");
    return isins;
}

std::vector<SecurityIdentifiers> PriceArchive::Identifiers() {
    std::vector<SecurityIdentifiers> all;
    Use rows(Statement(kAllIdentifiers));
    if (!rows) return all;
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW)
        all.push_back({rows.Text(0), rows.Text(1), rows.Text(2)});
    if (rc != SQLITE_DONE) Fail("cannot read");
    return all;
}

// Inactive sources are included, so a caller that wants only active ones filters by the flag.
std::vector<PriceSourceEntry> PriceArchive::Sources() {
    std::vector<PriceSourceEntry> sources;
    Use rows(Statement(kSources));
    if (!rows) return sources;
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW)
        sources.push_back({rows.Int(0), rows.Text(1), rows.Text(2), rows.Int(3) != 0});
    if (rc != SQLITE_DONE) Fail("cannot read sources");
    return sources;
}

// Id 0 marks a source that is not stored yet. It is inserted and the new id written back into the
// argument, so putting the same object again updates that row. An update for an id that is not in
// the table changes nothing and still returns true.
bool PriceArchive::PutSource(PriceSourceEntry& source) {
    if (source.id == 0) {
        Use add(Statement(kAddSource));
        if (!add) return false;
        add.Bind(1, source.name).Bind(2, source.urlTemplate).Bind(3, source.active ? 1 : 0);
        if (add.Step() != SQLITE_DONE) return Fail("cannot write a source");
        source.id = Sql().last_insert_rowid(db_);
        return true;
    }
    Use replace(Statement(kReplaceSource));
    if (!replace) return false;
    replace.Bind(1, source.id)
        .Bind(2, source.name)
        .Bind(3, source.urlTemplate)
        .Bind(4, source.active ? 1 : 0);
    if (replace.Step() != SQLITE_DONE) return Fail("cannot write a source");
    return true;
}

bool PriceArchive::DeleteSource(std::int64_t id) {
    Use remove(Statement(kDeleteSource));
    if (!remove || remove.Bind(1, id).Step() != SQLITE_DONE) return Fail("cannot write");
    return true;
}

std::optional<std::string> PriceArchive::Setting(std::string_view key) {
    Use find(Statement(kSetting));
    if (!find || find.Bind(1, key).Step() != SQLITE_ROW) return std::nullopt;
    return find.Text(0);
}

bool PriceArchive::PutSetting(std::string_view key, std::string_view value) {
    Use put(Statement(kPutSetting));
    if (!put || put.Bind(1, key).Bind(2, value).Step() != SQLITE_DONE)
        return Fail("cannot write a setting");
    return true;
}

// Asks the file rather than returning the constant, since an old archive opened read-only keeps
// its version, for example 1. A result of -1 means it could not be read.
int PriceArchive::SchemaVersion() {
    sqlite3_stmt* s = nullptr;
    if (Sql().prepare_v2(db_, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK) return -1;
    const int version = Sql().step(s) == SQLITE_ROW ? Sql().column_int(s, 0) : -1;
    Sql().finalize(s);
    return version;
}

}  // namespace falbrix
