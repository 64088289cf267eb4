/*
 * Exercises the price archive mostly through real SQLite files in a temporary directory, and once
 * through an image held in memory. A typical test opens an archive, writes inside Begin and
 * Commit, and reads back what it expects. Where another program's effect matters, a plain SQLite
 * connection changes or locks the same file beside the archive. Reads return plain values even
 * when they fail, so the tests look at Failed and LastError to tell an empty answer from a broken
 * one. The last test covers the loading of the SQLite library itself.
 */
#include "data/price_archive.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/dates.h"
#include "data/sqlite_library.h"
#include "tests/support/temp_dir.h"

namespace falbrix {
namespace {

namespace fs = std::filesystem;

// A failure is recorded together with its reason, but the test goes on and gets the null pointer.
// Callers therefore assert the result before they use it.
std::unique_ptr<PriceArchive> Create(const std::string& path) {
    std::string error;
    auto archive = PriceArchive::OpenOrCreate(path, error);
    EXPECT_TRUE(archive) << error;
    return archive;
}

// Runs SQL on a file beside the archive's own connection, as another
// program would.
void RunSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // An ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    // The message is allocated by SQLite and has to be released by it. It stays null on success,
    // which sqlite3_free accepts.
    sqlite3_free(message);
    sqlite3_close(db);
}

TEST(PriceArchive, AReadNeverCreatesTheFile) {
    testing::TempDir dir;
    const std::string path = dir.File(kArchiveFileName);
    std::string error;
    EXPECT_EQ(PriceArchive::Open(path, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(path));

    auto archive = Create(path);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(archive->SchemaVersion(), kArchiveSchemaVersion);
    // Dropping the archive before the next Open makes that Open work from what is in the file, not
    // beside a live connection.
    archive.reset();
    error.clear();
    auto again = PriceArchive::Open(path, error);
    ASSERT_TRUE(again) << error;
    EXPECT_FALSE(again->ReadOnly());
    // Only the directory of the given path counts: the archive's fixed file name takes the place
    // of "Waehrung.W10".
    EXPECT_EQ(ArchivePathBeside(dir.File("Waehrung.W10")), path);
}

// Security and day together form the key, so the five writes leave four prices. Dates are plain
// day numbers, which lets the test use day - 1 and day - 30.
TEST(PriceArchive, KeepsPricesPerSecurityAndDay) {
    testing::TempDir dir;
    auto archive = Create(dir.File(kArchiveFileName));
    ASSERT_TRUE(archive);
    const int day = DayNumber(2026, 12, 16);
    ASSERT_TRUE(archive->Begin());
    EXPECT_TRUE(archive->PutPrice("515100", day, 47.5, "EUR", PriceOrigin::kImport));
    EXPECT_TRUE(archive->PutPrice("515100", day - 1, 46.25, "", PriceOrigin::kHistoryFile));
    EXPECT_TRUE(archive->PutPrice("515100", day - 30, 40.0, "USD", PriceOrigin::kInternet));
    EXPECT_TRUE(archive->PutPrice("113504", day, 101.5, "%", PriceOrigin::kTyped));
    // A second price of the same day replaces the first.
    EXPECT_TRUE(archive->PutPrice("515100", day, 48.0, "EUR", PriceOrigin::kTyped));
    ASSERT_TRUE(archive->Commit());

    EXPECT_EQ(archive->PriceCount(), 4);
    EXPECT_EQ(archive->NewestPriceDay("515100"), day);
    EXPECT_EQ(archive->NewestPriceDay("999999"), std::nullopt);
    // Rows come back in ascending order of day, although they were written newest first. The
    // replaced day shows the later price and its origin, 48.0 and kTyped.
    const std::vector<ArchivedPrice> expected = {
        {day - 30, 40.0, "USD", PriceOrigin::kInternet},
        {day - 1, 46.25, "", PriceOrigin::kHistoryFile},
        {day, 48.0, "EUR", PriceOrigin::kTyped},
    };
    EXPECT_EQ(archive->Prices("515100"), expected);
    // Both ends of the range are included: with day - 1 as start and end, exactly that one day is
    // returned.
    EXPECT_EQ(archive->Prices("515100", day - 1, day - 1), std::vector<ArchivedPrice>{expected[1]});
    EXPECT_EQ(archive->Prices("113504").at(0).currency, "%");

    std::vector<std::string> seen;
    // An unknown WKN in the list adds no rows and is no failure. The price of day - 30 lies before
    // the range and is left out.
    EXPECT_TRUE(archive->ForEachPrice({"113504", "nope", "515100"}, day - 1, day,
                                      [&](const std::string& wkn, const ArchivedPrice& p) {
                                          seen.push_back(wkn + "@" + std::to_string(p.day - day));
                                      }));
    EXPECT_EQ(seen, (std::vector<std::string>{"113504@0", "515100@-1", "515100@0"}));
}

TEST(PriceArchive, ARolledBackImportLeavesNothing) {
    testing::TempDir dir;
    auto archive = Create(dir.File(kArchiveFileName));
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->Begin());
    EXPECT_TRUE(archive->PutPrice("515100", 100, 1.0, "EUR", PriceOrigin::kImport));
    EXPECT_TRUE(archive->PutRate("USD", 100, 1.05));
    // The rollback also takes back the security and currency rows that the two writes needed. An
    // id still remembered from them would point at nothing, or later at a different row.
    archive->Rollback();
    EXPECT_EQ(archive->PriceCount(), 0);
    EXPECT_TRUE(archive->Rates("USD").empty());
    // Ids handed out inside the rolled-back transaction are not reused stale.
    ASSERT_TRUE(archive->Begin());
    EXPECT_TRUE(archive->PutPrice("515100", 101, 2.0, "EUR", PriceOrigin::kImport));
    ASSERT_TRUE(archive->Commit());
    EXPECT_EQ(archive->Prices("515100").size(), 1u);
    // The currency is checked by its code because a stale id would show here: the price would be
    // stored, but its "EUR" could not be found again.
    EXPECT_EQ(archive->Prices("515100")[0].currency, "EUR");
}

TEST(PriceArchive, RatesBookingsIdentifiersSourcesAndSettings) {
    testing::TempDir dir;
    auto archive = Create(dir.File(kArchiveFileName));
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->Begin());
    EXPECT_TRUE(archive->PutRate("USD", 10, 1.10));
    EXPECT_TRUE(archive->PutRate("USD", 12, 1.12));
    EXPECT_TRUE(archive->PutRate("CHF", 11, 0.95));
    EXPECT_TRUE(
        archive->PutBooking("/a/Depot.fbq", {"515100", 20, BookingKind::kIncome, 12.5, "EUR"}));
    EXPECT_TRUE(
        archive->PutBooking("/a/Depot.fbq", {"113504", 21, BookingKind::kLimitFee, 5, "EUR"}));
    EXPECT_TRUE(
        archive->PutBooking("/b/Other.fbq", {"515100", 22, BookingKind::kIncome, 99, "EUR"}));
    EXPECT_TRUE(archive->AssignIsin("515100", "US1912161007"));
    // An ISIN names one security: assigning it elsewhere moves it.
    EXPECT_TRUE(archive->AssignIsin("850663", "US1912161007"));
    EXPECT_TRUE(archive->AssignSymbol("850663", "KO"));
    ASSERT_TRUE(archive->Commit());

    EXPECT_EQ(archive->Rates("USD"), (std::vector<ArchivedRate>{{10, 1.10}, {12, 1.12}}));
    // Currencies are listed in order of their code, not in the order they were written.
    EXPECT_EQ(archive->RateCurrencies(), (std::vector<std::string>{"CHF", "USD"}));
    // The newest day is taken over all currencies: 12 from USD, not 11 from CHF.
    EXPECT_EQ(archive->NewestRateDay(), 12);

    // Bookings belong to a portfolio path, which serves as a key only: none of these files exists.
    const std::vector<ArchivedBooking> mine = {{"515100", 20, BookingKind::kIncome, 12.5, "EUR"},
                                               {"113504", 21, BookingKind::kLimitFee, 5, "EUR"}};
    EXPECT_EQ(archive->Bookings("/a/Depot.fbq"), mine);
    EXPECT_TRUE(archive->Bookings("/c/None.fbq").empty());
    EXPECT_TRUE(archive->CopyBookings("/a/Depot.fbq", "/a/Copy.fbq"));
    EXPECT_EQ(archive->Bookings("/a/Copy.fbq"), mine);
    // Forgetting needs both portfolio and security to match. The 113504 booking of the same
    // portfolio stays, and so does the 515100 booking of the other one.
    EXPECT_TRUE(archive->ForgetBookings("/a/Depot.fbq", "515100"));
    EXPECT_EQ(archive->Bookings("/a/Depot.fbq"), std::vector<ArchivedBooking>{mine[1]});
    EXPECT_EQ(archive->Bookings("/b/Other.fbq").size(), 1u);
    // Having nothing to delete counts as success.
    EXPECT_TRUE(archive->ForgetBookings("/nobody", "515100"));

    EXPECT_EQ(archive->WknOfIsin("US1912161007"), "850663");
    // The ISIN moved to 850663, so its earlier holder must be left without one.
    EXPECT_EQ(archive->IdentifiersOf("515100").isin, "");
    EXPECT_EQ(archive->IdentifiersOf("850663").symbol, "KO");
    EXPECT_EQ(archive->IsinAssignments(),
              (std::map<std::string, std::string>{{"US1912161007", "850663"}}));

    // Id 0 marks an entry not stored yet. PutSource writes the new id back into the entry, and the
    // second call with that id changes the stored row instead of adding another.
    PriceSourceEntry source{0, "Portal", "https://example.invalid/q?wkn={WKN}", true};
    EXPECT_TRUE(archive->PutSource(source));
    EXPECT_NE(source.id, 0);
    source.active = false;
    EXPECT_TRUE(archive->PutSource(source));
    EXPECT_EQ(archive->Sources(), std::vector<PriceSourceEntry>{source});
    EXPECT_TRUE(archive->DeleteSource(source.id));
    EXPECT_TRUE(archive->Sources().empty());
    // A setting never written is nullopt, so a caller can tell it from one stored with a value.
    EXPECT_EQ(archive->Setting("ecb.daily"), std::nullopt);
    EXPECT_TRUE(archive->PutSetting("ecb.daily", "http://127.0.0.1:1/daily.xml"));
    EXPECT_EQ(archive->Setting("ecb.daily"), "http://127.0.0.1:1/daily.xml");
}

// What the user may find where an archive should be.
TEST(PriceArchive, RefusesWhatIsNoArchiveOfOurs) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"text", [](const std::string& p) { std::ofstream(p) << "Datum;Kurs\n01.01.26;5\n"; }},
        {"another program's database",
         [](const std::string& p) { RunSql(p, "CREATE TABLE notes(text TEXT);"); }},
        {"a newer schema",
         [](const std::string& p) {
             // The application id is the one the migration test below gives its valid archive, so
             // here the version number 99 is what leads to the refusal.
             RunSql(p, "PRAGMA application_id = 1178753089; PRAGMA user_version = 99;");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".db");
        c.make(path);
        // The size is taken before both attempts, so that a refused file that was extended,
        // emptied or replaced by a new archive of another size is noticed.
        const auto before = fs::file_size(path);
        std::string error;
        EXPECT_EQ(PriceArchive::Open(path, error), nullptr);
        EXPECT_FALSE(error.empty());
        // Cleared so that the next check sees the message of OpenOrCreate and not the one left by
        // Open.
        error.clear();
        EXPECT_EQ(PriceArchive::OpenOrCreate(path, error), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(fs::file_size(path), before);
    }
}

TEST(PriceArchive, AnOlderSchemaIsMigratedStepByStep) {
    testing::TempDir dir;
    const std::string path = dir.File(kArchiveFileName);
    // An archive as the first version wrote it, with a price in it.
    RunSql(path,
           "CREATE TABLE security(id INTEGER PRIMARY KEY, wkn TEXT NOT NULL UNIQUE, isin TEXT "
           "UNIQUE);"
           "CREATE TABLE currency(id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE);"
           "CREATE TABLE price(security INTEGER NOT NULL, day INTEGER NOT NULL, price REAL NOT "
           "NULL, currency INTEGER, source INTEGER NOT NULL, PRIMARY KEY(security, day)) WITHOUT "
           "ROWID;"
           "CREATE TABLE rate(currency INTEGER NOT NULL, day INTEGER NOT NULL, per_euro REAL NOT "
           "NULL, PRIMARY KEY(currency, day)) WITHOUT ROWID;"
           "CREATE TABLE portfolio(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);"
           "CREATE TABLE booking(id INTEGER PRIMARY KEY, portfolio INTEGER NOT NULL, security "
           "INTEGER NOT NULL, day INTEGER NOT NULL, kind INTEGER NOT NULL, amount REAL NOT NULL);"
           "CREATE INDEX booking_of ON booking(portfolio, security);"
           "INSERT INTO security(wkn, isin) VALUES ('515100', 'DE0005151005');"
           "INSERT INTO price VALUES (1, 20000, 12.5, NULL, 2);"
           "PRAGMA application_id = 1178753089; PRAGMA user_version = 1;");
    // Read-only it is read as it stands.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::string error;
    // Root may write whatever the permission bits say, so the read-only case can't be set up for
    // that user and is skipped.
    if (::geteuid() != 0) {
        auto reader = PriceArchive::Open(path, error);
        ASSERT_TRUE(reader) << error;
        EXPECT_TRUE(reader->ReadOnly());
        // Without write access no migration takes place: the archive stays at version 1 and its
        // prices are still readable.
        EXPECT_EQ(reader->SchemaVersion(), 1);
        EXPECT_EQ(reader->Prices("515100").size(), 1u);
        // Version 1 has no table of sources. The read gives an empty list and leaves the reason in
        // LastError.
        EXPECT_TRUE(reader->Sources().empty());
        EXPECT_FALSE(reader->LastError().empty());
    }
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // With write access back, a plain Open is enough to migrate; OpenOrCreate is not needed.
    auto archive = PriceArchive::Open(path, error);
    ASSERT_TRUE(archive) << error;
    EXPECT_EQ(archive->SchemaVersion(), kArchiveSchemaVersion);
    // The old row must survive the migration. Its NULL currency is read as an empty code, and its
    // source number 2 as kImport.
    EXPECT_EQ(archive->Prices("515100"),
              (std::vector<ArchivedPrice>{{20000, 12.5, "", PriceOrigin::kImport}}));
    EXPECT_EQ(archive->IdentifiersOf("515100").isin, "DE0005151005");
    // The version 1 security table has no column for a symbol, so storing one works only after the
    // migration.
    EXPECT_TRUE(archive->AssignSymbol("515100", "BAS"));
    EXPECT_EQ(archive->IdentifiersOf("515100").symbol, "BAS");
}

TEST(PriceArchive, AnImageOpensInMemoryAndADamagedOneIsRefused) {
    std::string error;
    auto archive = PriceArchive::InMemory(error);
    ASSERT_TRUE(archive) << error;
    ASSERT_TRUE(archive->Begin());
    EXPECT_TRUE(archive->PutPrice("515100", 20000, 12.5, "EUR", PriceOrigin::kImport));
    EXPECT_TRUE(archive->PutBooking("", {"515100", 20001, BookingKind::kIncome, 3, "EUR"}));
    ASSERT_TRUE(archive->Commit());
    const auto image = archive->Image();
    ASSERT_TRUE(image);
    // Also guards the steps below, which change bytes from offset 100 on and copy the first 50.
    ASSERT_GT(image->size(), 512u);

    auto copy = PriceArchive::FromImage(*image, error);
    ASSERT_TRUE(copy) << error;
    EXPECT_EQ(copy->Prices("515100").size(), 1u);
    EXPECT_EQ(copy->Bookings("").size(), 1u);
    // The copy is an archive of its own.
    EXPECT_TRUE(copy->PutPrice("515100", 20002, 13, "EUR", PriceOrigin::kImport));
    // The price added to the copy must not show up in the archive the image came from.
    EXPECT_EQ(archive->Prices("515100").size(), 1u);

    std::vector<std::uint8_t> damaged = *image;
    // SQLite's file header takes the first 100 bytes and is left intact, so the damage has to be
    // found in the content behind it. XOR with a value other than zero changes every byte it
    // touches.
    for (std::size_t i = 100; i < damaged.size(); i += 7) damaged[i] ^= 0x5A;
    EXPECT_EQ(PriceArchive::FromImage(damaged, error), nullptr);
    // Fifty bytes are not even a complete header.
    const std::vector<std::uint8_t> cut(image->begin(), image->begin() + 50);
    EXPECT_EQ(PriceArchive::FromImage(cut, error), nullptr);
}

TEST(PriceArchive, ALockedArchiveFailsTheWriteInsteadOfWaitingForever) {
    testing::TempDir dir;
    const std::string path = dir.File(kArchiveFileName);
    auto archive = Create(path);
    ASSERT_TRUE(archive);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write. The
    // archive's own Begin must then fail itself, not some later PutPrice inside the transaction.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(archive->Begin());
    EXPECT_FALSE(archive->LastError().empty());
    // Reading goes on beside the writer.
    EXPECT_EQ(archive->PriceCount(), 0);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Succeeds only if the failed Begin left no half-open transaction behind.
    EXPECT_TRUE(archive->Begin());
    archive->Rollback();
}

// Another program adds a currency while this connection has read the
// codes: its prices still come with their currency.
TEST(PriceArchive, ACurrencyAddedByAnotherProgramIsRead) {
    testing::TempDir dir;
    const std::string path = dir.File(kArchiveFileName);
    auto mine = Create(path);
    ASSERT_TRUE(mine);
    // Written without Begin, so the price is committed on its own and the second connection can
    // see it.
    ASSERT_TRUE(mine->PutPrice("850471", 10, 40, "USD", PriceOrigin::kImport));
    // This read matters for the test: it makes the first connection look up the currency codes
    // before GBP exists.
    EXPECT_EQ(mine->Prices("850471").at(0).currency, "USD");
    auto other = Create(path);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->PutPrice("850471", 11, 30, "GBP", PriceOrigin::kImport));
    const std::vector<ArchivedPrice> read = mine->Prices("850471");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].currency, "GBP");
    // Meeting an unknown currency id and looking it up again must not be left behind as an error.
    EXPECT_FALSE(mine->Failed());
}

// A read that meets damage says so instead of handing out less.
TEST(PriceArchive, AReadThatFailsIsFlagged) {
    testing::TempDir dir;
    const std::string path = dir.File(kArchiveFileName);
    {
        auto archive = Create(path);
        ASSERT_TRUE(archive);
        ASSERT_TRUE(archive->PutBooking("/d.fbq", {"515100", 20, BookingKind::kIncome, 1, "EUR"}));
        ASSERT_TRUE(archive->PutRate("USD", 20, 1.1));
    }
    // Dropping the tables leaves the application id and the schema version alone, so Open still
    // accepts the file and the damage shows only when a table is read.
    RunSql(path, "DROP TABLE booking; DROP TABLE rate;");
    std::string error;
    auto archive = PriceArchive::Open(path, error);
    ASSERT_TRUE(archive) << error;
    // An empty list alone would look like a portfolio without bookings; the flag checked next
    // makes the difference.
    EXPECT_TRUE(archive->Bookings("/d.fbq").empty());
    EXPECT_TRUE(archive->Failed());
    EXPECT_FALSE(archive->LastError().empty());
    // The flag stays set until it is cleared. Without this call the last check would pass on the
    // error of the first read.
    archive->ClearError();
    EXPECT_TRUE(archive->Rates("USD").empty());
    EXPECT_TRUE(archive->Failed());
}

// A reader leaves an empty file as it found it.
TEST(PriceArchive, AnEmptyFileIsNotMadeAnArchiveByAReader) {
    testing::TempDir dir;
    const std::string path = dir.File(kArchiveFileName);
    std::ofstream(path).close();
    std::string error;
    EXPECT_EQ(PriceArchive::Open(path, error), nullptr);
    EXPECT_EQ(error, "es ist leer");
    EXPECT_EQ(fs::file_size(path), 0u);
    // The same empty file may become an archive when the caller asks for creation.
    auto archive = PriceArchive::OpenOrCreate(path, error);
    ASSERT_TRUE(archive) << error;
    EXPECT_EQ(archive->SchemaVersion(), kArchiveSchemaVersion);
}

TEST(SqliteLibrary, OpensSqliteOrNamesWhatIsMissing) {
    // An empty error means that the library was loaded and its functions were found; the two
    // pointers are checked as samples.
    const SqliteLibraryLoad& system = SystemSqliteLibrary();
    EXPECT_EQ(system.error, "");
    EXPECT_NE(system.functions.open_v2, nullptr);
    EXPECT_NE(system.functions.serialize, nullptr);
    // Two ways to fail: a library that can't be loaded at all, and one that loads but lacks the
    // first SQLite function looked for.
    const struct {
        const char* file;
        std::string reason;
    } kMissing[] = {
        {"libfalbrix-kein-sqlite.so.0", "libfalbrix-kein-sqlite.so.0 kann nicht geladen werden ("},
        {"libc.so.6", "libc.so.6 enthält die Funktion sqlite3_open_v2 nicht"},
    };
    for (const auto& missing : kMissing) {
        SCOPED_TRACE(missing.file);
        const SqliteLibraryLoad load = OpenSqliteLibrary(missing.file);
        // rfind with position 0 tests for a prefix. Only the start is compared because the text in
        // the brackets comes from the system's loader and may differ.
        EXPECT_EQ(load.error.rfind(missing.reason, 0), 0u) << load.error;
        // A failed load must hand out no function pointers, so a caller can't end up with a partly
        // filled table.
        EXPECT_EQ(load.functions.open_v2, nullptr);
        EXPECT_EQ(load.functions.serialize, nullptr);
    }
}

}  // namespace
}  // namespace falbrix
