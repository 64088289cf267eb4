// The rates put into the currency table, and falbrix-cli import-rates.
#include "arithmetic/rate_import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "arithmetic/euro.h"
#include "arithmetic/save_load.h"
#include "cli_sample.h"
#include "support/zip_writer.h"

namespace falbrix {
namespace {

// Checks how rates quoted as foreign units per Euro become a currency table's rates in home units
// per foreign unit, first by calling ApplyEuroRates directly, then by running the command-line
// tool on files in a temporary folder. Rates() and TableFor() supply the input, RowOf() finds a
// row by its code, and ExpectRate() compares the result with a quotient worked out in the test.
// Refusals are proved by comparing the bytes of the table or of its file before and after. The
// command tests save a table, run the tool and load the file again.
constexpr double kDm = 1.95583;
constexpr double kOes = 13.7603;

// Foreign units for one Euro. The replaced currencies (DM, ÖS, FF, IL) are left out on purpose:
// their rows have to get along without an entry here.
EuroRates Rates() {
    return {"2026-12-16",
            {{"USD", 1.0523},
             {"JPY", 161.54},
             {"GBP", 0.8312},
             {"CHF", 0.9412},
             {"NOK", 11.5},
             {"AUD", 1.61},
             {"CAD", 1.46}}};
}

// Arranging comes first because it puts the home currency in row 0; the three codes are then set
// at fixed rows that the tests rely on. Rows 16 to 19 stay free ("NN").
CurrencyTable TableFor(const std::string& home) {
    CurrencyTable t = CurrencyTable::Defaults();
    ArrangeForTradeCurrency(t, home);
    t.SetCode(13, "NOK");   // typed by a user as its ISO code
    t.SetCode(14, " eur");  // the Euro beside an old home
    t.SetCode(15, "XYZ");   // not in the file
    t.SetRate(15, 0.5);
    return t;
}

// The match is exact, so the Euro row has to be asked for as " eur" with its space. A missing code
// fails the test but still returns row 0, so a rate mismatch reported after it may be about the
// home row.
int RowOf(const CurrencyTable& t, const std::string& code) {
    for (int row = 0; row < kCurrencyRows; ++row)
        if (t.Code(row) == code) return row;
    ADD_FAILURE() << code;
    return 0;
}

// Real48 keeps about 11 digits.
void ExpectRate(const CurrencyTable& t, const std::string& code, double expected) {
    SCOPED_TRACE(code);
    // The tolerance is relative, since the rates differ by orders of magnitude: in DM the Yen is
    // about 0.0121 and the dollar about 1.86.
    EXPECT_NEAR(t.Rate(RowOf(t, code)), expected, expected * 1e-10);
}

TEST(RateImport, CodesMapToIsoCodes) {
    // Blanks around a code and its case do not matter (" nok "), but a code must be known or look
    // like an ISO code: the free-row mark "NN" and the two-letter "US" give an empty string.
    for (const auto& [code, iso] :
         std::vector<std::pair<std::string, std::string>>{{"US$", "USD"},
                                                          {"Au$", "AUD"},
                                                          {"Ca$", "CAD"},
                                                          {"Yen", "JPY"},
                                                          {"BP", "GBP"},
                                                          {"SFR", "CHF"},
                                                          {"DM", "DEM"},
                                                          {"ÖS", "ATS"},
                                                          {" nok ", "NOK"},
                                                          {"NN", ""},
                                                          {"US", ""}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(IsoCodeOf(code), iso);
    }
}

TEST(RateImport, RatesAreHomeUnitsPerUnitForEachHome) {
    struct Case {
        const char* home;
        double homePerEuro;
    };
    for (const Case c :
         {Case{"EUR", 1.0}, Case{"DM", kDm}, Case{"ÖS", kOes}, Case{"SFR", 0.9412}}) {
        SCOPED_TRACE(c.home);
        // The Euro case starts from a DM table, because the conversion below needs the old home in
        // row 0. Wrapping in std::string compares the text; two const char* would compare
        // addresses.
        CurrencyTable t = TableFor(c.home == std::string("EUR") ? "DM" : c.home);
        if (c.home == std::string("EUR")) {
            ConvertCurrencyTableToEuro(t, kDm, "DM");  // row 0 DM becomes Euro
            // Set again after the conversion, so that the later check for 0.5 does not depend on
            // what the conversion does to this row.
            t.SetRate(15, 0.5);
        }
        const CurrencyTable before = t;
        const RateImportResult r = ApplyEuroRates(t, Rates(), t.Code(0));
        ASSERT_TRUE(r.summary) << r.error;
        const double h = c.homePerEuro;
        // Both sides are quoted per Euro, so the Euro cancels out: with DM as home, 1.95583 /
        // 1.0523 = 1.85862 DM for a dollar.
        ExpectRate(t, "US$", h / 1.0523);
        ExpectRate(t, "Yen", h / 161.54);
        ExpectRate(t, "BP", h / 0.8312);
        ExpectRate(t, "Au$", h / 1.61);
        ExpectRate(t, "Ca$", h / 1.46);
        ExpectRate(t, "NOK", h / 11.5);
        ExpectRate(t, " eur", h);
        // The home currency sits in row 0, which is not recalculated but compared with its old
        // value further down.
        if (c.home != std::string("SFR")) ExpectRate(t, "SFR", h / 0.9412);
        // The currencies the Euro replaced keep their fixed rates.
        ExpectRate(t, "FF", h / 6.55957);
        ExpectRate(t, "IL", h / 1936.27);
        if (c.home != std::string("DM") && c.home != std::string("EUR"))
            ExpectRate(t, "DM", h / kDm);
        if (c.home != std::string("ÖS")) ExpectRate(t, "ÖS", h / kOes);
        // Row 0 and the rows not in the file stay.
        EXPECT_EQ(t.Rate(0), before.Rate(0));
        EXPECT_EQ(t.Rate(15), 0.5);
        for (int row : r.summary->left) EXPECT_EQ(t.Rate(row), before.Rate(row)) << row;
        EXPECT_EQ(r.summary->left.size(), 5u);  // XYZ and NN 16..19
        EXPECT_EQ(r.summary->date, "2026-12-16");
    }
}

TEST(RateImport, RefusesAndKeepsTheTableWhenNothingFits) {
    CurrencyTable t = TableFor("SFR");
    t.SetCode(14, "NN");  // no Euro row: its rate would come from the file
    const CurrencyTable before = t;
    EuroRates noHome = Rates();
    // Without the home currency's own rate no cross rate can be formed, so the whole import is
    // refused although other rows would match.
    noHome.perEuro.erase("CHF");
    EXPECT_NE(ApplyEuroRates(t, noHome, "SFR").error.find("Heimatwährung"), std::string::npos);
    // The home rate is present, but ZAR has no row in the table. The home row and the fixed-rate
    // rows do not count as a match, so there is nothing to update.
    EXPECT_NE(ApplyEuroRates(t, EuroRates{"2026-12-16", {{"CHF", 0.9}, {"ZAR", 19.0}}}, "SFR")
                  .error.find("Keine Währung"),
              std::string::npos);
    EXPECT_EQ(t.Bytes(), before.Bytes());
}

// A cross rate no stored 6-byte real holds would be written as 0 or as the
// largest real and break every portfolio of the folder.
TEST(RateImport, RefusesACrossRateOutsideTheStoredRange) {
    // One value for each end of the range: 1.95583 / 1e-38 is about 1.96e38, above the largest
    // 6-byte real (about 1.7e38), and 1.95583 / 1e39 is about 1.96e-39, below the smallest
    // positive one (about 2.9e-39).
    for (const double usd : {1e-38, 1e39}) {
        SCOPED_TRACE(usd);
        CurrencyTable t = TableFor("DM");
        const CurrencyTable before = t;
        const RateImportResult r =
            ApplyEuroRates(t, EuroRates{"2026-12-16", {{"USD", usd}, {"JPY", 160.0}}}, "DM");
        EXPECT_FALSE(r.summary);
        EXPECT_EQ(r.error,
                  "US$: Kurs außerhalb des darstellbaren Bereichs; nichts wurde geändert.");
        // The Yen rate alone would have fitted; one rate out of range must keep the others from
        // being written too.
        EXPECT_EQ(t.Bytes(), before.Bytes());
    }
}

TEST(RateImport, SummaryNamesUpdatedAndLeftRows) {
    CurrencyTable t = TableFor("DM");
    const RateImportResult r = ApplyEuroRates(t, Rates(), "DM");
    ASSERT_TRUE(r.summary);
    const std::string text = FormatRateImportSummary(*r.summary, t);
    EXPECT_NE(text.find("vom 16.12.2026 in DM"), std::string::npos) << text;
    // The old rate comes from the default table and the new one is 1.95583 / 1.0523, both shown
    // with a decimal comma.
    EXPECT_NE(text.find("US$: 1,6135 -> 1,85862"), std::string::npos) << text;
    // The free rows ("NN") are no currency to name.
    EXPECT_NE(text.find("nicht in der Datei (1): XYZ\n"), std::string::npos) << text;
}

using testing::RunCli;

std::string Slurp(const std::string& path) {
    return testing::Slurp(path);
}

TEST(ImportRatesCommand, WritesTheCurrencyFileOrNothing) {
    testing::TempDir dir;
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // tool runs.
    std::ofstream(dir.File("rates.csv"))
        << "Date, USD, JPY, CHF, \n16 December 2026, 1.0523, 161.54, 0.9412, \n";
    std::ofstream(dir.File("empty.csv")).flush();
    // The explicit length keeps the zero bytes, at which a plain C string would end. The first
    // four bytes are a zip signature, so the file looks like an archive but holds none.
    std::ofstream(dir.File("binary.csv"), std::ios::binary) << std::string("PK\3\4\0\0garbage", 14);
    ASSERT_TRUE(SaveCurrencyTable(dir.File("Waehrung.W10"), TableFor("DM")));
    ASSERT_TRUE(SaveCurrencyTable(dir.File("eur.W10"), TableFor("DM")));
    const std::string original = Slurp(dir.File("Waehrung.W10"));

    // The first three fail on the rates file itself; the last two have good rates and fail on the
    // portfolio or the currency file.
    for (const char* args :
         {"empty.csv", "binary.csv", "missing.csv", "rates.csv --portfolio none.fbq",
          "rates.csv --currencies nothere.W10"}) {
        SCOPED_TRACE(args);
        const testing::ToolResult r = RunCli(dir, std::string("import-rates ") + args);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        // An exit code of 1 must come from a reported error, not from a crash.
        EXPECT_FALSE(r.signalled);
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(Slurp(dir.File("Waehrung.W10")), original);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("nothere.W10")));

    testing::ToolResult r = RunCli(dir, "import-rates rates.csv");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The four are US$, Yen, SFR and the " eur" row, whose rate follows from the home currency
    // alone.
    EXPECT_NE(r.out.find("Aktualisiert (4)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Waehrung.W10 geschrieben"), std::string::npos) << r.out;
    CurrencyTable written;
    ASSERT_TRUE(LoadCurrencyTable(dir.File("Waehrung.W10"), written).ok);
    ExpectRate(written, "US$", kDm / 1.0523);
    ExpectRate(written, "SFR", kDm / 0.9412);
    // This file has no CAD, so the row keeps the rate it was saved with. The row number fits a
    // fresh table because both are arranged for DM.
    ExpectRate(written, "Ca$", TableFor("DM").Rate(RowOf(written, "Ca$")));

    // --portfolio: a Euro portfolio against a table still in DM is refused.
    PortfolioFileContent euro = testing::CliSample();
    // The portfolio now counts in Euro while eur.W10 was saved with DM in row 0; importing would
    // put DM rates under a Euro portfolio.
    euro.portfolio.header.SetTradeCurrency("EUR");
    CurrencyTable table = TableFor("DM");
    ASSERT_TRUE(SavePortfolio(euro, table, FileVersion{}, dir.File("euro.fbq")).targetWritten);
    const std::string eurBefore = Slurp(dir.File("eur.W10"));
    r = RunCli(dir, "import-rates rates.csv --currencies eur.W10 --portfolio euro.fbq");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("first row is DM"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(dir.File("eur.W10")), eurBefore);
    // With the Euro in row 0 the same command is accepted, and the home factor becomes 1.
    ConvertCurrencyTableToEuro(table, kDm, "DM");
    ASSERT_TRUE(SaveCurrencyTable(dir.File("eur.W10"), table));
    r = RunCli(dir, "import-rates rates.csv --currencies eur.W10 --portfolio euro.fbq");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(LoadCurrencyTable(dir.File("eur.W10"), written).ok);
    ExpectRate(written, "US$", 1 / 1.0523);
    ExpectRate(written, "FF", 1 / 6.55957);
}

// The ECB's download is a zip; falbrix-cli opens libzip only for it, so
// this is the path where a missing or mismatched libzip would show.
TEST(ImportRatesCommand, ReadsTheEcbZip) {
    testing::TempDir dir;
    // The same CSV text as in the plain-file test, so the zip has to lead to the same rates.
    testing::WriteZip(
        dir.File("eurofxref.zip"),
        {{"eurofxref.csv", "Date, USD, JPY, CHF, \n16 December 2026, 1.0523, 161.54, 0.9412, \n"}});
    ASSERT_TRUE(SaveCurrencyTable(dir.File("Waehrung.W10"), TableFor("DM")));

    const testing::ToolResult r = RunCli(dir, "import-rates eurofxref.zip");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("vom 16.12.2026 in DM"), std::string::npos) << r.out;
    CurrencyTable written;
    ASSERT_TRUE(LoadCurrencyTable(dir.File("Waehrung.W10"), written).ok);
    ExpectRate(written, "US$", kDm / 1.0523);
    ExpectRate(written, "Yen", kDm / 161.54);
}

}  // namespace
}  // namespace falbrix
