// The price list reader on its pieces: what a row is does not depend on
// where the buffer ends, what the first pass decides may come from far down
// the file, a price history names its security, and a file that changes
// between the passes ends the row loop without harm.
#include "data/price_file.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace falbrix {
namespace {

// A row as one line of text, so that rows compare as a whole.
std::string Shown(const PriceRow& r) {
    return std::to_string(r.line) + "|" + r.wkn + "|" + r.isin + "|" + r.priceText + "|" +
           std::to_string(r.price) + "|" + r.dateText + "|" + r.date + "|" + r.currency + "|" +
           std::to_string(static_cast<int>(r.problem));
}

std::vector<std::string> ShownRows(const PriceFile& file) {
    std::vector<std::string> rows;
    EXPECT_EQ(ForEachPriceRow(file, [&](const PriceRow& r) { rows.push_back(Shown(r)); }),
              PriceRowsEnd::kComplete);
    return rows;
}

PriceReadOptions InPieces(std::size_t bytes) {
    PriceReadOptions options;
    options.pieceBytes = bytes;
    return options;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every piece size from one byte to more than the file cuts rows, UTF-8
// sequences, CR LF and quoted line ends somewhere; the rows stay the same,
// in memory and from a file.
TEST(PriceFilePieces, TheRowsDoNotDependOnWhereAPieceEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"utf-8 with BOM, CR LF, a quoted line end",
         "\xEF\xBB\xBF"
         "Name;WKN;Kurs;Währung\r\n"
         "Müller AG;840400;1.231,95;€\r\n"
         "\"Bäcker\r\nGmbH\";515100;--;EUR\r\n"
         "Ölmühle;716460;7,5;\r\n",
         {"2|840400||1.231,95|1231.950000|||€|0", "4|515100||--|0.000000|||EUR|1",
          "5|716460||7,5|7.500000||||0"}},
        {"cp1252, CR alone",
         "Name;WKN;Kurs;W\xE4hrung\r"
         "M\xFCller AG;840400;12,50;\x80\r"
         "\"B\xE4\r\r"
         "cker\";515100;1,25;DM\r",
         {"2|840400||12,50|12.500000|||€|0", "5|515100||1,25|1.250000|||DM|0"}},
        {"LF, quoted cells, no line end at the end",
         "WKN,Date,Close\n"
         "\"840400\",\"2022-02-09\",\"1,231.95\"\n"
         "515100,2022-02-10,\"7\n.5\"\n"
         "716460,,3.25",
         {"2|840400||1,231.95|1231.950000|2022-02-09|09.02.22||0",
          "3|515100||7\n.5|0.000000|2022-02-10|||2", "5|716460||3.25|3.250000||||0"}},
    };
    const testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceFile whole = ParsePriceFile(c.bytes);
        ASSERT_EQ(whole.error, PriceFileError::kNone);
        EXPECT_EQ(ShownRows(whole), c.rows);
        EXPECT_EQ(whole.rowCount, c.rows.size());
        const std::string path = dir.File("kurse.csv");
        Write(path, c.bytes);
        for (std::size_t piece = 1; piece <= c.bytes.size() + 1; ++piece) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            const PriceFile inMemory = ParsePriceFile(c.bytes, InPieces(piece));
            ASSERT_EQ(inMemory.error, PriceFileError::kNone);
            EXPECT_EQ(inMemory.headerCells, whole.headerCells);
            EXPECT_EQ(inMemory.germanNumbers, whole.germanNumbers);
            EXPECT_EQ(inMemory.rowCount, whole.rowCount);
            EXPECT_EQ(ShownRows(inMemory), c.rows);
            const PriceFile fromFile = ReadPriceFile(path, InPieces(piece));
            ASSERT_EQ(fromFile.error, PriceFileError::kNone);
            EXPECT_EQ(ShownRows(fromFile), c.rows);
        }
    }
}

// `count` rows of the same text.
std::string Repeated(const std::string& row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += row;
    return text;
}

// What the first pass decides may be told only by a row many pieces down.
TEST(PriceFilePieces, TheFirstPassDecidesFromRowsFarDown) {
    const std::string commaRows = Repeated("840400,101\n", 3000);
    const std::string slashRows = Repeated("840400,04/05/2019,90.5\n", 3000);
    const std::string plainRows = Repeated("840400;101\n", 3000);
    struct Case {
        const char* name;
        std::string bytes;
        bool germanNumbers;
        std::string firstRow;
        std::string lastRow;
    };
    const Case cases[] = {
        {"a comma list's decimal comma at the end", "WKN,Kurs\n" + commaRows + "515100,\"2,5\"\n",
         true, "2|840400||101|101.000000||||0", "3002|515100||2,5|2.500000||||0"},
        {"without it, a comma list is English", "WKN,Kurs\n" + commaRows + "515100,2.5\n", false,
         "2|840400||101|101.000000||||0", "3002|515100||2.5|2.500000||||0"},
        {"the day first at the end", "WKN,Date,Close\n" + slashRows + "515100,30/4/19,1.5\n", false,
         "2|840400||90.5|90.500000|04/05/2019|04.05.19||0",
         "3002|515100||1.5|1.500000|30/4/19|30.04.19||0"},
        {"the month first at the end", "WKN,Date,Close\n" + slashRows + "515100,4/30/19,1.5\n",
         false, "2|840400||90.5|90.500000|04/05/2019|05.04.19||0",
         "3002|515100||1.5|1.500000|4/30/19|30.04.19||0"},
        // A single byte that is no UTF-8 makes the whole file cp1252, the
        // UTF-8 of the first row included.
        {"a cp1252 byte at the end", "WKN;Kurs\nM\xC3\xBCller;1\n" + plainRows + "B\xE4r;2\n", true,
         "2|M\xC3\x83\xC2\xBCller||1|1.000000||||0", "3003|B\xC3\xA4r||2|2.000000||||0"},
        {"valid UTF-8 to the end", "WKN;Kurs\nM\xC3\xBCller;1\n" + plainRows + "B\xC3\xA4r;2\n",
         true, "2|M\xC3\xBCller||1|1.000000||||0", "3003|B\xC3\xA4r||2|2.000000||||0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceFile file = ParsePriceFile(c.bytes, InPieces(256));
        ASSERT_EQ(file.error, PriceFileError::kNone);
        EXPECT_EQ(file.germanNumbers, c.germanNumbers);
        const std::vector<std::string> rows = ShownRows(file);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), c.firstRow);
        EXPECT_EQ(rows.back(), c.lastRow);
        EXPECT_EQ(file.rowCount, rows.size());
    }
}

// The header is looked for among the first 200 lines, however the pieces
// cut them.
TEST(PriceFilePieces, TheHeaderIsAmongTheFirstLinesOnly) {
    for (const int before : {199, 200}) {
        SCOPED_TRACE(before);
        const std::string bytes = Repeated("Depot 4711\r\n", before) + "WKN;Kurs\r\n840400;1,5\r\n";
        const PriceFile file = ParsePriceFile(bytes, InPieces(5));
        if (before == 199) {
            ASSERT_EQ(file.error, PriceFileError::kNone);
            EXPECT_EQ(file.headerLine, 200);
            EXPECT_EQ(ShownRows(file), std::vector<std::string>{"201|840400||1,5|1.500000||||0"});
        } else {
            EXPECT_EQ(file.error, PriceFileError::kNoColumns);
        }
    }
}

// One security's price history as portals export it: the close is its
// price, and its security the caller's, else its file name's.
TEST(PriceHistory, TheSecurityComesFromTheCallerElseTheFileName) {
    const std::string german =
        "Datum;Eröffnung;Hoch;Tief;Schluss;Volumen\n"
        "16.12.2026;10,00;11,00;9,00;10,50;1.000\n"
        "15.12.2026;9,00;10,00;8,00;9,50;2.000\n";
    const std::string english =
        "Date,Open,High,Low,Close,Adj Close,Volume\n"
        "2026-12-16,10.00,11.00,9.00,10.50,10.20,1000\n"
        "2026-12-15,9.00,10.00,8.00,9.50,9.20,2000\n";
    const std::string lastPrice =
        "Datum;Erster;Hoch;Tief;Letzter;Volumen\n"
        "16.12.2026;10,00;11,00;9,00;10,50;1.000\n";
    struct Case {
        const char* fileName;
        std::string bytes;
        std::string asked;  // PriceReadOptions::security
        PriceFileError error;
        std::string wkn, isin;  // of every row
        std::string firstRow;   // price text, date and currency of the first row
    };
    const Case cases[] = {
        {"515100.csv", german, "", PriceFileError::kNone, "515100", "", "10,50 16.12.26 "},
        {"DE0005151005_historie.csv", english, "", PriceFileError::kNone, "", "DE0005151005",
         "10.50 16.12.26 "},
        {"Kurse_515100_2026.csv", lastPrice, "", PriceFileError::kNone, "515100", "",
         "10,50 16.12.26 "},
        {"a0d9pt-kurse.csv", german, "", PriceFileError::kNone, "A0D9PT", "", "10,50 16.12.26 "},
        {"515100.csv", german, "840400", PriceFileError::kNone, "840400", "", "10,50 16.12.26 "},
        {"Kurse.csv", english, " de0005151005 ", PriceFileError::kNone, "", "DE0005151005",
         "10.50 16.12.26 "},
        {"Kurse_2026.csv", german, "", PriceFileError::kSecurityUnknown, "", "", ""},
        {"Aktien.csv", german, "", PriceFileError::kSecurityUnknown, "", "", ""},
        {"DE0005151006.csv", german, "", PriceFileError::kSecurityUnknown, "", "", ""},
        {"515100_716460.csv", german, "", PriceFileError::kSecurityUnknown, "", "", ""},
        {"515100.csv", "Datum;Kurs;Schlusskurs;Währung\n16.12.2026;1,00;10,50;USD\n", "",
         PriceFileError::kNone, "515100", "", "10,50 16.12.26 USD"},
        {"515100.csv", "Date;Price;Last\n12/16/2026;10.50;11\n", "", PriceFileError::kNone,
         "515100", "", "10.50 16.12.26 "},
    };
    const testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileName) + " asked " + c.asked);
        const std::string path = dir.File(c.fileName);
        Write(path, c.bytes);
        PriceReadOptions options;
        options.security = c.asked;
        const PriceFile file = ReadPriceFile(path, options);
        ASSERT_EQ(file.error, c.error);
        EXPECT_TRUE(file.singleSecurity);
        if (c.error != PriceFileError::kNone) {
            EXPECT_TRUE(PriceRows(file).empty());
            continue;
        }
        const std::vector<PriceRow> rows = PriceRows(file);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.size(), file.rowCount);
        for (const PriceRow& row : rows) {
            EXPECT_EQ(row.wkn, c.wkn);
            EXPECT_EQ(row.isin, c.isin);
        }
        EXPECT_EQ(rows[0].priceText + " " + rows[0].date + " " + rows[0].currency, c.firstRow);
        std::filesystem::remove(path);
    }
}

// A list that names its securities stays one, whatever its name says; a
// history without the name or the caller is refused, in memory too.
TEST(PriceHistory, OnlyAListWithoutIdentifierIsAHistory) {
    const testing::TempDir dir;
    const std::string path = dir.File("515100.csv");
    Write(path, "WKN;Datum;Kurs\n840400;16.12.2026;1,50\n\n;;\n");
    const PriceFile list = ReadPriceFile(path);
    ASSERT_EQ(list.error, PriceFileError::kNone);
    EXPECT_FALSE(list.singleSecurity);
    EXPECT_EQ(ShownRows(list),
              std::vector<std::string>{"2|840400||1,50|1.500000|16.12.2026|16.12.26||0"});

    const std::string history = "Datum;Schluss\n16.12.2026;1,50\n\n;;\nQuelle: Börse;\n";
    EXPECT_EQ(ParsePriceFile(history).error, PriceFileError::kSecurityUnknown);
    PriceReadOptions named;
    named.security = "515100";
    // Rows without date and price are blank; a note with text in the date
    // column is a row whose price is missing.
    EXPECT_EQ(ShownRows(ParsePriceFile(history, named)),
              (std::vector<std::string>{"2|515100||1,50|1.500000|16.12.2026|16.12.26||0",
                                        "5|515100|||0.000000|Quelle: Börse|||1"}));
    // A "Zeit" of times only is no date column: a row needs its price then,
    // and the first pass counts so.
    const PriceFile times = ParsePriceFile("Kurszeit;Schluss\n17:30;1,50\n17:35;\n", named);
    EXPECT_EQ(times.columns.date, -1);
    EXPECT_EQ(times.rowCount, 1u);
    EXPECT_EQ(ShownRows(times), std::vector<std::string>{"2|515100||1,50|1.500000||||0"});
}

// Rows after the first kPriceProgressRows come with a call of the hook,
// which can end the loop.
TEST(PriceFileProgress, TheHookCountsTheRowsAndCanStop) {
    const PriceFile file =
        ParsePriceFile("WKN;Kurs\n" + Repeated("840400;1,5\n;\n", 10000), InPieces(4096));
    ASSERT_EQ(file.rowCount, 10000u);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    std::size_t rows = 0;
    const auto count = [&](const PriceRow&) { ++rows; };
    EXPECT_EQ(ForEachPriceRow(file, count,
                              [&](std::size_t read, std::size_t inAll) {
                                  calls.emplace_back(read, inAll);
                                  return true;
                              }),
              PriceRowsEnd::kComplete);
    EXPECT_EQ(rows, 10000u);
    const std::vector<std::pair<std::size_t, std::size_t>> expected = {{4096, 10000},
                                                                       {8192, 10000}};
    EXPECT_EQ(calls, expected);

    rows = 0;
    EXPECT_EQ(
        ForEachPriceRow(file, count, [](std::size_t read, std::size_t) { return read < 8192; }),
        PriceRowsEnd::kStopped);
    EXPECT_EQ(rows, 8192u);
}

// The reading itself reports its passes over the whole file, piece by
// piece, and stops when asked: the file is then refused as cancelled.
TEST(PriceFileProgress, TheReadingReportsItsPassesAndCanStop) {
    const std::string text = "WKN;Kurs\n" + Repeated("840400;1,5\n", 1000);
    PriceReadOptions options = InPieces(4096);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    options.progress = [&](std::uint64_t read, std::uint64_t all) {
        calls.emplace_back(read, all);
        return true;
    };
    const PriceFile file = ParsePriceFile(text, options);
    ASSERT_EQ(file.error, PriceFileError::kNone);
    EXPECT_EQ(file.rowCount, 1000u);
    // Two passes over the whole file: the bytes, then the forms and rows.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), (std::pair<std::uint64_t, std::uint64_t>{4096, text.size()}));
    EXPECT_EQ(std::count(calls.begin(), calls.end(),
                         std::pair<std::uint64_t, std::uint64_t>{text.size(), text.size()}),
              2);
    for (const std::size_t stopAt : {std::size_t{0}, calls.size() - 1}) {
        SCOPED_TRACE(stopAt);
        std::size_t n = 0;
        options.progress = [&](std::uint64_t, std::uint64_t) { return n++ < stopAt; };
        EXPECT_EQ(ParsePriceFile(text, options).error, PriceFileError::kCancelled);
    }
}

// Another program writes the file after the first pass: the row loop reads
// no more than the first pass saw and says that the file changed.
TEST(PriceFileChanges, AFileChangedBetweenThePassesEndsTheLoop) {
    const std::string rows = Repeated("840400;1,5\n", 1000);
    const std::string bytes = "WKN;Kurs\n" + rows;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        PriceRowsEnd end;
        std::size_t rowsRead;
    };
    const Case cases[] = {
        {"cut short", [&](const std::string& p) { std::filesystem::resize_file(p, 9 + 11 * 400); },
         PriceRowsEnd::kChanged, 400},
        {"cut inside a row",
         [&](const std::string& p) { std::filesystem::resize_file(p, 9 + 11 * 400 + 5); },
         PriceRowsEnd::kChanged, 401},
        {"grown", [&](const std::string& p) { std::ofstream(p, std::ios::app) << rows; },
         PriceRowsEnd::kChanged, 1000},
        {"rewritten",
         [&](const std::string& p) {
             Write(p, bytes);
             std::filesystem::last_write_time(
                 p, std::filesystem::last_write_time(p) + std::chrono::seconds(2));
         },
         PriceRowsEnd::kChanged, 1000},
        {"replaced",
         [&](const std::string& p) {
             Write(p + ".neu", bytes);
             std::filesystem::rename(p + ".neu", p);
         },
         PriceRowsEnd::kChanged, 1000},
        {"removed", [](const std::string& p) { std::filesystem::remove(p); },
         PriceRowsEnd::kUnreadable, 0},
        {"left alone", [](const std::string&) {}, PriceRowsEnd::kComplete, 1000},
    };
    const testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("kurse.csv");
        Write(path, bytes);
        const PriceFile file = ReadPriceFile(path, InPieces(1000));
        ASSERT_EQ(file.error, PriceFileError::kNone);
        ASSERT_EQ(file.rowCount, 1000u);
        c.change(path);
        std::size_t read = 0;
        EXPECT_EQ(ForEachPriceRow(file, [&](const PriceRow&) { ++read; }), c.end);
        EXPECT_EQ(read, c.rowsRead);
    }
}

// A file above the bound is refused before a byte of it is read: in memory
// from a view of pages never touched, on disk from a file with a hole.
TEST(PriceFileBounds, AFileAboveTheBoundIsRefusedUnread) {
    const std::size_t size = kMaxPriceFileBytes + 1;
    void* pages =
        ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    EXPECT_EQ(ParsePriceFile(std::string_view(static_cast<const char*>(pages), size)).error,
              PriceFileError::kTooLarge);
    ::munmap(pages, size);

    const testing::TempDir dir;
    const std::string path = dir.File("gross.csv");
    Write(path, "WKN;Kurs\n840400;1,5\n");
    std::filesystem::resize_file(path, size);
    EXPECT_EQ(ReadPriceFile(path).error, PriceFileError::kTooLarge);
    std::filesystem::resize_file(path, kMaxPriceFileBytes);
    // As large as allowed: read, the NUL bytes of the hole refuse it.
    EXPECT_EQ(ReadPriceFile(path).error, PriceFileError::kBinary);
}

// A quote without its closing quote would make the rest of a long file one
// field: beyond its bound the file is no price list.
TEST(PriceFileBounds, AFieldBeyondItsBoundRefusesTheFile) {
    const testing::TempDir dir;
    const std::string path = dir.File("kurse.csv");
    const std::string row = "840400;1,5\n";
    {
        std::ofstream out(path, std::ios::binary);
        out << "WKN;Kurs\n840400;\"1,5\n";
        for (std::size_t size = 0; size <= kMaxPriceFieldBytes + 8192; size += row.size())
            out << row;
    }
    EXPECT_EQ(ReadPriceFile(path).error, PriceFileError::kFieldTooLong);
    // Short of the bound the open quote takes the rest into one cell, as always.
    std::filesystem::resize_file(path, 64 << 10);
    const std::vector<PriceRow> rows = PriceRows(ReadPriceFile(path));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].problem, RowProblem::kPriceUnreadable);
    // The note a cell gives is cut, whatever the cell's length.
    EXPECT_LE(rows[0].priceText.size(), 1100u);
    EXPECT_TRUE(rows[0].priceText.ends_with("\xE2\x80\xA6"));
}

}  // namespace
}  // namespace falbrix
