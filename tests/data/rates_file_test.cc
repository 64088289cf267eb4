// The reader of the ECB rate files, over small files of each form.
#include "data/rates_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/zip_library.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace falbrix {
namespace {

// Drives the rate reader through its two entrances, ReadRatesFile for paths on disk and
// ParseRatesImage or ParseRatesCsv for text in memory, and checks the loader of the zip library
// behind it. The three sample texts agree on the newest day, 2026-12-16, and on its USD, JPY and
// CHF rates, so one set of expectations serves CSV, XML and zipped CSV alike. A test looks at
// r.rates first: when set, it holds the newest day's table, and when empty, r.error carries a
// German reason. Files are made in a TempDir local to the test.
const std::string kDailyCsv =
    "Date, USD, JPY, BGN, CZK, GBP, CHF, \n"
    "16 December 2026, 1.0523, 161.54, 1.9558, 25.021, 0.8312, 0.9412, \n";

// CYP has a number only in the 1999 row, so a reader that filled gaps from older days would show
// up. The comma ending each line leaves an empty last field that must not become a currency.
const std::string kHistoryCsv =
    "Date,USD,JPY,CYP,GBP,CHF,\n"
    "2026-12-16,1.0523,161.54,N/A,0.8312,0.9412,\n"
    "2026-12-15,1.0400,160.00,N/A,0.8300,0.9400,\n"
    "1999-01-04,1.1789,133.73,0.58231,0.7111,1.6168,\n";

// The rate elements quote their attributes with apostrophes and the envelope with double quotes,
// and one element carries a namespace prefix, so the reader has to cope with all of these.
const std::string kDailyXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
    "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">\n"
    "<gesmes:subject>Reference rates</gesmes:subject>\n"
    "<Cube><Cube time='2026-12-16'>\n"
    "<Cube currency='USD' rate='1.0523'/><Cube currency='JPY' rate='161.54'/>\n"
    "<Cube currency='CHF' rate='0.9412'/></Cube></Cube></gesmes:Envelope>\n";

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a reader opens it. Binary mode keeps the line ends exactly as given.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

using testing::WriteZip;

TEST(RatesFile, ReadsEveryFormAtItsNewestDate) {
    testing::TempDir dir;
    WriteFile(dir.File("daily.csv"), kDailyCsv);
    WriteFile(dir.File("hist.csv"), kHistoryCsv);
    WriteFile(dir.File("daily.xml"), kDailyXml);
    WriteZip(dir.File("daily.zip"), {{"eurofxref.csv", kDailyCsv}});
    // The readme comes first, so the reader has to look past the first entry to find the CSV.
    WriteZip(dir.File("hist.zip"), {{"readme.txt", "x"}, {"eurofxref-hist.csv", kHistoryCsv}});
    for (const char* name : {"daily.csv", "hist.csv", "daily.xml", "daily.zip", "hist.zip"}) {
        SCOPED_TRACE(name);
        const RatesReadResult r = ReadRatesFile(dir.File(name));
        // ASSERT rather than EXPECT, because the lines below dereference r.rates.
        ASSERT_TRUE(r.rates) << r.error;
        // The daily CSV writes this day as "16 December 2026"; the result has the year-first form
        // whatever the source.
        EXPECT_EQ(r.rates->date, "2026-12-16");
        EXPECT_DOUBLE_EQ(r.rates->perEuro.at("USD"), 1.0523);
        EXPECT_DOUBLE_EQ(r.rates->perEuro.at("JPY"), 161.54);
        EXPECT_DOUBLE_EQ(r.rates->perEuro.at("CHF"), 0.9412);
    }
}

TEST(RatesFile, HistoryKeepsOnlyTheNewestRowAndSkipsMissingRates) {
    const RatesReadResult r = ParseRatesCsv(kHistoryCsv);
    ASSERT_TRUE(r.rates) << r.error;
    EXPECT_EQ(r.rates->perEuro.count("CYP"), 0u);  // N/A on the newest day
    // Five named columns less CYP leaves USD, JPY, GBP and CHF.
    EXPECT_EQ(r.rates->perEuro.size(), 4u);
    // Oldest first gives the same newest day.
    const RatesReadResult reversed =
        ParseRatesCsv("Date,USD\n1999-01-04,1.1789\n2026-12-16,1.0523\n2026-12-15,1.04\n");
    // The newest row is the middle one of three, so taking simply the first or the last row would
    // fail here.
    ASSERT_TRUE(reversed.rates) << reversed.error;
    EXPECT_EQ(reversed.rates->date, "2026-12-16");
    EXPECT_DOUBLE_EQ(reversed.rates->perEuro.at("USD"), 1.0523);
    // Lone CR line ends, as old Macintosh programs write them.
    const RatesReadResult cr = ParseRatesCsv("Date,USD\r2026-12-15,1.04\r2026-12-16,1.0523\r");
    ASSERT_TRUE(cr.rates) << cr.error;
    EXPECT_EQ(cr.rates->date, "2026-12-16");
    EXPECT_DOUBLE_EQ(cr.rates->perEuro.at("USD"), 1.0523);
}

// The archive takes every date; the table the newest.
TEST(RatesFile, KeepsEveryDateOfAHistory) {
    // The older day has a CHF rate that the newest lacks, so entries per date differ: one for the
    // 16th, two for the 15th.
    const std::string historyXml =
        "<?xml version=\"1.0\"?><Envelope><Cube>"
        "<Cube time='2026-12-16'><Cube currency='USD' rate='1.0523'/></Cube>"
        "<Cube time='2026-12-15'><Cube currency='USD' rate='1.04'/>"
        "<Cube currency='CHF' rate='0.94'/></Cube></Cube></Envelope>";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;  // date code rate, in the file's order
    };
    const Case cases[] = {
        {"history CSV",
         kHistoryCsv,
         {"2026-12-16 USD 1.0523", "2026-12-16 JPY 161.54", "2026-12-16 GBP 0.8312",
          "2026-12-16 CHF 0.9412", "2026-12-15 USD 1.04", "2026-12-15 JPY 160",
          "2026-12-15 GBP 0.83", "2026-12-15 CHF 0.94", "1999-01-04 USD 1.1789",
          "1999-01-04 JPY 133.73", "1999-01-04 CYP 0.58231", "1999-01-04 GBP 0.7111",
          "1999-01-04 CHF 1.6168"}},
        {"history XML",
         historyXml,
         {"2026-12-16 USD 1.0523", "2026-12-15 USD 1.04", "2026-12-15 CHF 0.94"}},
        {"daily XML",
         kDailyXml,
         {"2026-12-16 USD 1.0523", "2026-12-16 JPY 161.54", "2026-12-16 CHF 0.9412"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A view into c.text without a copy. No file name goes along, so the form must be told
        // from the bytes alone.
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
        const RatesReadResult r = ParseRatesImage(bytes);
        ASSERT_TRUE(r.rates) << r.error;
        EXPECT_EQ(r.rates->date, "2026-12-16");
        std::vector<std::string> seen;
        for (const EuroRateHistory::Entry& e : r.history.entries) {
            std::ostringstream line;
            // An entry holds its currency as an index into history.codes. The stream's default
            // format drops trailing zeros, so 1.0400 is expected as "1.04" and 160.00 as "160".
            line << e.date << " " << r.history.codes.at(static_cast<std::size_t>(e.code)) << " "
                 << e.perEuro;
            seen.push_back(line.str());
        }
        // Comparing whole vectors checks order and count too: the CSV gives 4 + 4 + 5 = 13
        // entries, as CYP counts only in 1999.
        EXPECT_EQ(seen, c.expected);
    }
    // A refused file hands out no history either.
    EXPECT_TRUE(ParseRatesCsv("Date,USD\n2026-12-16,abc\n").history.entries.empty());
}

TEST(RatesFile, RefusesBadFilesWithAMessage) {
    testing::TempDir dir;
    WriteZip(dir.File("nocsv.zip"), {{"readme.txt", "nothing here"}});
    // The bad date sits inside the archive, so the CSV parser's own message has to come through
    // the unzip step.
    WriteZip(dir.File("inner.zip"), {{"rates.csv", "Date,USD\nsoon,1\n"}});
    std::string truncatedZip;
    {
        WriteZip(dir.File("whole.zip"), {{"rates.csv", kHistoryCsv}});
        std::ifstream in(dir.File("whole.zip"), std::ios::binary);
        truncatedZip.assign(std::istreambuf_iterator<char>(in), {});
        // A zip keeps its directory at the end, so half the file still starts like an archive but
        // can't be opened as one.
        truncatedZip.resize(truncatedZip.size() / 2);
    }
    struct Case {
        const char* name;
        // A std::string, since the binary case contains zero bytes and would end early as a C
        // string; it is built with its explicit length of 8.
        std::string bytes;
        const char* expected;  // part of the message
    };
    // The rate bounds are those of Real48, not of double: 1e39 is an ordinary double but exceeds
    // the Real48 maximum of about 1.7e38, while 1e400 overflows even a double.
    const std::vector<Case> cases = {
        {"empty", "", "leer"},
        {"blank", " \n\r\n", "leer"},
        {"binary",
         std::string("\x7f"
                     "ELF\0\0\x01\x02",
                     8),
         "keine Textdatei"},
        {"no header", "USD,JPY\n1,2\n", "Date"},
        {"header only", "Date, USD,\n", "keinen Kurs"},
        {"bad code", "Date,usd\n2026-12-16,1\n", "Währungscode"},
        {"bad date", "Date,USD\n32 December 2026,1\n", "kein Datum"},
        {"bad rate", "Date,USD\n2026-12-16,1.05x\n", "kein Kurs"},
        {"negative rate", "Date,USD\n2026-12-16,-1\n", "kein Kurs"},
        {"too many values", "Date,USD\n2026-12-16,1,2\n", "mehr Werte"},
        // Rates no stored 6-byte real holds, or would hold as 0.
        {"huge rate", "Date,USD\n2026-02-06,1e300\n",
         "Zeile 2: Kurs außerhalb des darstellbaren Bereichs."},
        {"tiny rate", "Date,USD\n2026-02-06,0.000000000000000000000000000000000000001\n",
         "Zeile 2: Kurs außerhalb des darstellbaren Bereichs."},
        {"beyond a double", "Date,USD\n2026-02-06,1e400\n",
         "Zeile 2: Kurs außerhalb des darstellbaren Bereichs."},
        {"huge xml rate",
         "<Cube><Cube time='2026-12-16'>\n<Cube currency='USD' rate='1e39'/></Cube></Cube>",
         "Zeile 2: Kurs außerhalb des darstellbaren Bereichs."},
        {"open quote", "Date,USD\n2026-12-16,\"1\n", "kein Kurs"},
        {"broken xml", "<Cube><Cube time='2026-12-16'>", "XML"},
        {"xml without rates", "<a><Cube time='2026-12-16'/></a>", "keinen Kurs"},
        {"xml rate without date", "<Cube><Cube currency='USD' rate='1'/></Cube>", "ohne Datum"},
        {"truncated zip", truncatedZip, "ZIP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RatesReadResult r = ParseRatesImage(
            {reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()});
        EXPECT_FALSE(r.rates);
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    }
    // These go through ReadRatesFile because they need a path; missing.csv is never created, so
    // opening it fails.
    for (const auto& [file, expected] :
         std::vector<std::pair<std::string, std::string>>{{"nocsv.zip", "keine CSV"},
                                                          {"inner.zip", "kein Datum"},
                                                          {"missing.csv", "nicht geöffnet"}}) {
        SCOPED_TRACE(file);
        const RatesReadResult r = ReadRatesFile(dir.File(file));
        EXPECT_FALSE(r.rates);
        EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
    }
}

TEST(RatesFile, RefusesAFileOverTheBoundBeforeReadingIt) {
    testing::TempDir dir;
    const std::string path = dir.File("huge.csv");
    {
        // The inner scope closes the stream before the file is resized, so no buffered write comes
        // afterwards.
        std::ofstream out(path, std::ios::binary);
        out << kDailyCsv;
    }
    // One byte over the bound, the smallest size that must be refused. The file starts with a
    // valid daily CSV, so its beginning gives no other reason to refuse it.
    std::filesystem::resize_file(path, kMaxRatesFileBytes + 1);  // sparse, costs no disk
    const RatesReadResult r = ReadRatesFile(path);
    EXPECT_FALSE(r.rates);
    EXPECT_NE(r.error.find("zu groß"), std::string::npos) << r.error;
}

TEST(RatesFile, RefusesAZipEntryThatUnpacksBeyondTheBound) {
    testing::TempDir dir;
    // Deflates to well under a MiB on disk.
    std::string big = "Date,USD\n";
    // resize sets the total length, so the entry unpacks to exactly ten bytes over the bound. The
    // archive itself is small, so a check of the file size alone would let it through.
    big.resize(kMaxRatesFileBytes + 10, '\n');
    WriteZip(dir.File("bomb.zip"), {{"rates.csv", big}});
    const RatesReadResult r = ReadRatesFile(dir.File("bomb.zip"));
    EXPECT_FALSE(r.rates);
    EXPECT_NE(r.error.find("zu groß"), std::string::npos) << r.error;
}

// libzip is opened when a zip is read; a system without it, or with a
// library that lacks a function, gets a reason naming what is missing
// instead of a crash.
TEST(ZipLibrary, OpensLibzipOrNamesWhatIsMissing) {
    const ZipLibraryLoad& system = SystemZipLibrary();
    // An empty error means the load succeeded, so this test needs libzip installed on the machine
    // that runs it.
    EXPECT_EQ(system.error, "");
    EXPECT_NE(system.functions.open_from_source, nullptr);
    EXPECT_NE(system.functions.fclose, nullptr);

    const struct {
        const char* file;
        // Only the start of the message; the first reason stops at the bracket because the
        // system's own text follows there.
        std::string reason;
    } kMissing[] = {
        {"libfalbrix-kein-zip.so.1", "libfalbrix-kein-zip.so.1 kann nicht geladen werden ("},
        {"libc.so.6", "libc.so.6 enthält die Funktion zip_error_init nicht"},
    };
    for (const auto& missing : kMissing) {
        SCOPED_TRACE(missing.file);
        const ZipLibraryLoad load = OpenZipLibrary(missing.file);
        // rfind with position 0 matches only at the start, so this tests for a prefix.
        EXPECT_EQ(load.error.rfind(missing.reason, 0), 0u) << load.error;
        // The C library does load and fails only at the function lookup; even then the pointers
        // must stay null rather than form a partly filled table.
        EXPECT_EQ(load.functions.error_init, nullptr);
        EXPECT_EQ(load.functions.fclose, nullptr);
    }
}

}  // namespace
}  // namespace falbrix
