// The price list reader and the import into a portfolio.
#include "arithmetic/price_import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "arithmetic/bookings.h"
#include "arithmetic/euro.h"
#include "data/clock.h"
#include "data/dates.h"
#include "data/price_archive.h"
#include "support/child_process.h"
#include "support/process_memory.h"
#include "support/temp_dir.h"
#include "test_positions.h"

namespace falbrix {
namespace {

// Passes price lists held in strings to ParsePriceFile and its result on to PriceRows or
// ImportPrices, then checks the rows, the positions and the German lines that PriceImportText
// makes of the summary. ImportPrices changes the portfolio it is given in place, so tests keep a
// copy or compare with known starting values. Small builders make those portfolios with equal
// current, high and low prices and one fixed date, which lets a changed high or low date show what
// was booked. Tests that depend on today hold a ScopedClock with a fixed date.
Position Held(const std::string& wkn, double price, int currencyRow = 0) {
    Position p;
    p.SetTitle("Papier " + wkn);
    p.SetSecurityNo(wkn);
    p.SetNominal(10);
    p.SetCurrentPrice(price);
    p.SetHighPrice(price);
    p.SetLowPrice(price);
    p.SetHighDate("01.01.22");
    p.SetLowDate("01.01.22");
    p.SetCurrentDate("01.01.22");
    p.SetCurrencyIndex(static_cast<std::int16_t>(currencyRow));
    return p;
}

// Adds a kind and a purchase date to Held. With an empty date the tests expect no row to be turned
// down as older than the purchase.
Position Bought(const std::string& wkn, double price, std::int16_t kind, const std::string& date,
                int currencyRow = 0) {
    Position p = Held(wkn, price, currencyRow);
    p.SetKind(kind);
    p.SetPurchaseDate(date);
    return p;
}

// Keeps the order given and allows the same WKN twice; tests rely on both when they use index 0 or
// ask Find for the second twin.
PortfolioFileContent With(std::initializer_list<Position> held) {
    PortfolioFileContent c;
    for (const Position& p : held) {
        c.portfolio.positions.SetAddMode();
        c.portfolio.positions.PutItem(p);
    }
    return c;
}

const Position* Find(const PortfolioFileContent& c, const std::string& wkn, int nth = 0) {
    for (int i = 0; i < c.portfolio.positions.Count(); ++i)
        if (c.portfolio.positions.At(i).SecurityNo() == wkn && nth-- == 0)
            return &c.portfolio.positions.At(i);
    return nullptr;
}

const std::string kBank =
    ";\r\n"
    "\"St\xFC"
    "ck/Nom.\";\"Bezeichnung\";\"WKN\";\"Typ\";\"W\xE4hrung\";\"Akt. Kurs\";\"Diff. abs\";"
    "\"Wert in EUR\";\"Datum\";\"Zeit\";\"B\xF6rse\";\r\n"
    "\"70\";\"ALLIANZ SE NA "
    "O.N.\";\"840400\";\"Aktie\";\"EUR\";\"1.231,95\";\"2,10\";\"16.236,50\";"
    "\"09.02.2022\";\"17:40:58\";\"XETRA\";\r\n"
    "\"1.600\";\"ANL "
    "18\";\"A1R0YA\";\"Anleihe\";\"EUR\";\"--\";\"--\";\"0,00\";\"--\";\"--\";\"--\";\r\n"
    ";;;;;;;\"16.236,50\";;;;\r\n";

TEST(PriceFileTest, ReadsTheForms) {
    struct Case {
        const char* name;
        std::string text;
        char separator;
        double price;
        std::string date;
        int line;
    };
    const Case cases[] = {
        {"bank cp1252", kBank, ';', 1231.95, "09.02.22", 3},
        {"utf-8 bom", "\xEF\xBB\xBFWKN;Kurs;Währung\n840400;231,95;EUR\n", ';', 231.95, "", 2},
        {"english comma", "Date,ISIN,Close\n2022-02-09 17:40,DE0008404005,\"1,231.95\"\n", ',',
         1231.95, "09.02.22", 2},
        {"tab", "Konto 1234\n\nwkn\tletzter kurs\tkursdatum\n840400\t231.5\t09.02.22\nSumme\t\t\n",
         '\t', 231.5, "09.02.22", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceFile f = ParsePriceFile(c.text);
        ASSERT_EQ(f.error, PriceFileError::kNone);
        EXPECT_EQ(f.separator, c.separator);
        const std::vector<PriceRow> rows = PriceRows(f);
        // Guards the rows[0] accesses below, which would be undefined on an empty vector.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].problem, RowProblem::kNone);
        EXPECT_DOUBLE_EQ(rows[0].price, c.price);
        EXPECT_EQ(rows[0].date, c.date);
        EXPECT_EQ(rows[0].line, c.line);
    }
    const std::vector<PriceRow> bank = PriceRows(ParsePriceFile(kBank));
    ASSERT_EQ(bank.size(), 2u);  // the total line has no WKN
    EXPECT_EQ(bank[1].problem, RowProblem::kPriceMissing);
    EXPECT_EQ(bank[1].line, 4);
    // A last line without line end whose one cell the parser flushes only at the end.
    const std::vector<PriceRow> last = PriceRows(ParsePriceFile("WKN;Kurs\n840400"));
    // A row that breaks off after the identifier is still returned, so the import can report its
    // missing price.
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].line, 2);
}

TEST(PriceFileTest, RefusesBadFiles) {
    struct Case {
        const char* name;
        std::string text;
        PriceFileError error;
    };
    const Case cases[] = {
        {"empty", "", PriceFileError::kEmpty},
        {"blank", " \r\n\n", PriceFileError::kEmpty},
        {"binary", std::string("WKN;Kurs\n\0\x01\x02", 12), PriceFileError::kBinary},
        {"no price column", "Name;WKN;Wert\nA;840400;1\n", PriceFileError::kNoColumns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParsePriceFile(c.text).error, c.error);
    }
    PortfolioFileContent content = With({Held("840400", 100)});
    const PortfolioFileContent before = content;
    const auto summary = ImportPrices(ParsePriceFile("Name;WKN;Wert\nA;840400;1\n"), content,
                                      CurrencyTable::Defaults());
    EXPECT_EQ(content, before);
    const auto text = PriceImportText(summary);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NE(text[0].find("\"Name\", \"WKN\", \"Wert\""), std::string::npos) << text[0];
}

TEST(PriceImportTest, IsinCheckDigit) {
    // Letters count as numbers (D = 13, E = 14), giving 1314000840400 before the check digit.
    // Doubling every second digit from the right and adding the digits gives 35, and 5 more reach
    // 40, so 5 is right and the 6 further down is wrong. The last text is one character short.
    EXPECT_TRUE(IsinCheckDigitValid("DE0008404005"));
    EXPECT_TRUE(IsinCheckDigitValid("US0378331005"));
    EXPECT_FALSE(IsinCheckDigitValid("DE0008404006"));
    EXPECT_FALSE(IsinCheckDigitValid("DE000840400"));
}

TEST(PriceImportTest, MatchesConvertsAndReports) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 2, 2022}));
    CurrencyTable table = CurrencyTable::Defaults();  // row 0 DM, row 1 US$ at 1.6135
    // The first two are twins that one row has to price together. 716460 is held in US$, and
    // 123456 is there for rows that are all turned down.
    PortfolioFileContent content =
        With({Held("840400", 100), Held("840400", 100), Held("716460", 50, 1), Held("555750", 10),
              Held("123456", 10)});
    const std::string csv =
        "WKN;ISIN;Kurs;Währung;Datum\n"
        "840400;;200,00;DM;10.02.22\n"  // 2: twins, new high on the row's date
        ";DE0007164600;16,135;DM;\n"    // 3: ISIN -> 716460, DM -> US$
        ";DE0007164601;1;;\n"           // 4: bad check digit
        ";US0378331005;1;;\n"           // 5: no German WKN
        "999999;;1;;\n"                 // 6: no position
        "555750;;1;XYZ;\n"              // 7: unknown currency
        "555750;;5;;\n"                 // 8: overridden by 9
        "555750;;6;;\n"                 // 9
        "123456;;0;;\n"                 // 10
        "123456;;1e300;;\n"             // 11: unreadable (no exponents)
        "123456;;99999999999999999999999999999999999999999;;\n"  // 12: too large
        "123456;;--;;\n";                                        // 13
    const auto summary = ImportPrices(ParsePriceFile(csv), content, table);
    // Counts positions, not rows: both twins, 716460 and 555750.
    EXPECT_EQ(summary.positionsPriced, 4);
    EXPECT_DOUBLE_EQ(Find(content, "840400", 0)->CurrentPrice(), 200);
    EXPECT_DOUBLE_EQ(Find(content, "840400", 1)->CurrentPrice(), 200);
    EXPECT_EQ(Find(content, "840400")->HighDate(), "10.02.22");
    // The high date moved to the row's date, but the current date did not: the import leaves it
    // alone.
    EXPECT_EQ(Find(content, "840400")->CurrentDate(), "01.01.22");
    // 16,135 DM / 1.6135 = 10 US$, compared with a tolerance because of the division. It is below
    // the held 50, so it also sets the low date checked next.
    EXPECT_NEAR(Find(content, "716460")->CurrentPrice(), 10, 1e-9);
    EXPECT_EQ(Find(content, "716460")->LowDate(), "16.02.22");  // today without a row date
    EXPECT_DOUBLE_EQ(Find(content, "555750")->CurrentPrice(), 6);
    EXPECT_DOUBLE_EQ(Find(content, "123456")->CurrentPrice(), 10);
    const std::vector<std::string> expected = {
        "4 Positionen haben einen neuen Kurs.",
        "Zeile 3: Kurs für WKN 716460 aus DM umgerechnet",
        "Zeile 4: ISIN DE0007164601 ungültig (Prüfziffer)",
        "Zeile 5: ISIN US0378331005 enthält keine deutsche WKN",
        "Zeile 6: keine Position mit WKN 999999",
        "Zeile 7: Währung \"XYZ\" unbekannt",
        "Zeile 8: WKN 555750 noch einmal in Zeile 9, der spätere Kurs gilt",
        "Zeile 10: Kurs nicht über 0",
        "Zeile 11: Kurs \"1e300\" nicht lesbar",
        "Zeile 12: Kurs außerhalb des darstellbaren Bereichs",
        "Zeile 13: Kurs fehlt",
    };
    EXPECT_EQ(PriceImportText(summary), expected);
}

TEST(PriceImportTest, EuroInADmPortfolioAndBookingEqualsTheWalk) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 2, 2022}));
    PortfolioFileContent content = With({Held("840400", 300)});
    // Copied before the import, so that the same price can be booked on it by hand. The stop set
    // next has to go on both, or the full comparison at the end would differ for that reason
    // alone.
    Position walked = *Find(content, "840400");
    walked.SetStopPrice(1);
    content.portfolio.positions.MutableAt(0).SetStopPrice(1);
    ImportPrices(ParsePriceFile("WKN;Kurs;Währung\n840400;100;EUR\n"), content,
                 CurrencyTable::Defaults());
    // 100 EUR are 195.583 DM. The row has no date, so the import has to book with today's, as this
    // call does.
    BookNewPrice(walked, 100 * 1.95583, content.portfolio.header, TodayText());
    // Compares whole positions, so a field that only one of the two ways changes would fail the
    // test.
    EXPECT_EQ(*Find(content, "840400"), walked);
}

// The summary lines and the current prices after importing `csv`.
struct Imported {
    std::vector<std::string> text;
    PortfolioFileContent content;
};

// Takes the portfolio by value: ImportPrices changes this copy, which then moves into the result,
// and a caller that passes a variable keeps it unchanged.
Imported Import(const std::string& csv, PortfolioFileContent content,
                const CurrencyTable& table = CurrencyTable::Defaults()) {
    const PriceImportSummary summary = ImportPrices(ParsePriceFile(csv), content, table);
    return {PriceImportText(summary), std::move(content)};
}

// A bond's price is a percent of its nominal: the row's currency names the
// bank's account, not the price's unit. "%" is the position's own currency.
TEST(PriceImportTest, BondPricesAreNotConvertedAndPercentMeansOwnCurrency) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 12, 2026}));
    // Converted, the first bond would be booked at 101.5 * 1.95583, about 198.5, instead of 101.5.
    // The last row has blanks around the percent sign and belongs to a US$ position, which takes
    // 45 as US$.
    const Imported r = Import(
        "\"WKN\";\"Bezeichnung\";\"Währung\";\"Kurs\";\"Datum\"\n"
        "\"113520\";\"6% Bund 26/33\";\"EUR\";\"101,50\";\"16.12.2026\"\n"
        "\"113521\";\"Nullkupon\";\"US$\";\"88,25\";\"16.12.2026\"\n"
        "\"840400\";\"Allianz\";\"%\";\"210,00\";\"16.12.2026\"\n"
        "\"716460\";\"Boeing\";\" % \";\"45,00\";\"16.12.2026\"\n",
        With({Bought("113520", 99, kBond, "01.02.26"), Bought("113521", 80, kZeroCouponBond, ""),
              Bought("840400", 200, kShare, ""), Bought("716460", 40, kShare, "", 1)}));
    // One line only: a conversion would have added a note for its row.
    EXPECT_EQ(r.text, std::vector<std::string>{"4 Positionen haben einen neuen Kurs."});
    EXPECT_DOUBLE_EQ(Find(r.content, "113520")->CurrentPrice(), RoundToReal48(101.5));
    EXPECT_DOUBLE_EQ(Find(r.content, "113520")->HighPrice(), RoundToReal48(101.5));
    EXPECT_DOUBLE_EQ(Find(r.content, "113521")->CurrentPrice(), RoundToReal48(88.25));
    EXPECT_DOUBLE_EQ(Find(r.content, "840400")->CurrentPrice(), 210);
    EXPECT_DOUBLE_EQ(Find(r.content, "716460")->CurrentPrice(), 45);
}

// The number form: a cell, a grouping or an English header tells it; else
// the positions' prices, else the file is refused and nothing is booked.
TEST(PriceImportTest, TheNumberFormIsNeverGuessed) {
    struct Case {
        const char* name;
        std::string csv;
        double held;    // the position's price before
        double booked;  // after; equal to held when refused
        bool refused;
    };
    // 101.125 is either 101.125 or 101125. Near 100 the second is about 1011 times too large, near
    // 90000 the first about 890 times too small, so one reading remains. For 650 the readings 6.5
    // and 6500 are off by factors of 100 and 10, and both stay possible. Rows for 999999 help to
    // settle the form although no such position is held. A decimal comma, a grouping or an English
    // header outweighs the held price, and 101 reads the same either way.
    const Case cases[] = {
        {"three decimals near the price", "WKN;Kurs\n113520;101.125\n", 100, 101.125, false},
        {"thousands near the price", "WKN;Kurs\n113520;101.125\n", 90000, 101125, false},
        {"German header decides nothing", "WKN;Kurs;Datum\n113520;101.125;\n", 100, 101.125, false},
        {"both within a factor of 100", "WKN;Kurs\n113520;6.500\n", 650, 650, true},
        {"no price to compare", "WKN;Kurs\n113520;101.125\n", 0, 0, true},
        {"a decimal comma elsewhere", "WKN;Kurs\n113520;101.125\n999999;2,5\n", 100, 101125, false},
        {"a grouping only German allows", "WKN;Kurs\n113520;101.125\n999999;1.234.567\n", 100,
         101125, false},
        {"an English header", "WKN;Close\n113520;101.125\n", 90000, 101.125, false},
        {"integers read alike", "WKN;Kurs\n113520;101\n", 0, 101, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported r = Import(c.csv, With({Held("113520", c.held)}));
        // For a refused file `booked` equals `held`, so this also checks that nothing was booked.
        // The expected value is rounded as a stored 6-byte real is.
        EXPECT_DOUBLE_EQ(Find(r.content, "113520")->CurrentPrice(), RoundToReal48(c.booked));
        ASSERT_FALSE(r.text.empty());
        EXPECT_EQ(r.text[0].starts_with("Das Zahlenformat der Datei ist nicht eindeutig"),
                  c.refused)
            << r.text[0];
        if (c.refused) {
            // A refusal stands alone; the rows are not listed after it.
            EXPECT_EQ(r.text.size(), 1u);
        }
    }
}

// Lists sorted newest first, and rows of one date where the later counts.
TEST(PriceImportTest, TheNewestDateWinsThenTheLaterRow) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 2, 2022}));
    const Imported r = Import(
        "WKN;Kurs;Datum\n"
        "840400;7,00;14.02.2022\n"   // 2: newest
        "840400;5,00;10.02.2022\n"   // 3
        "555750;1,00;12.02.2022\n"   // 4
        "555750;2,00;12.02.2022\n"   // 5: same date, later
        "555750;3,00;11.02.2022\n",  // 6: older
        With({Held("840400", 6), Held("555750", 1.5)}));
    EXPECT_DOUBLE_EQ(Find(r.content, "840400")->CurrentPrice(), 7);
    EXPECT_EQ(Find(r.content, "840400")->HighDate(), "14.02.22");
    EXPECT_DOUBLE_EQ(Find(r.content, "555750")->CurrentPrice(), 2);
    const std::vector<std::string> expected = {
        "2 Positionen haben einen neuen Kurs.",
        "Zeile 3: WKN 840400 noch einmal in Zeile 2, der Kurs mit dem neueren Datum gilt",
        "Zeile 4: WKN 555750 noch einmal in Zeile 5, der spätere Kurs gilt",
        "Zeile 6: WKN 555750 noch einmal in Zeile 5, der Kurs mit dem neueren Datum gilt",
    };
    EXPECT_EQ(r.text, expected);
}

// A price of the future or from before the purchase would set a high, a
// low or a stop no real price ever had.
TEST(PriceImportTest, RowsAfterTodayOrBeforeThePurchaseAreNotUsed) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 2, 2026}));
    // 723610 was bought twice, once on each side of the row dated 01.02.26, so a single row has to
    // be judged separately for each position.
    PortfolioFileContent content = With(
        {Bought("515100", 160, kShare, "05.01.26"), Bought("840400", 200, kShare, "05.01.26"),
         Bought("723610", 100, kShare, "05.01.19"), Bought("723610", 100, kShare, "05.02.26")});
    const Imported r = Import(
        "WKN;Kurs;Datum\n"
        "515100;150,00;02.01.2020\n"
        "840400;300,00;31.12.2078\n"
        "840400;210,00;01.02.2026\n"
        "723610;90,00;01.02.2026\n",
        content);
    const Position& basf = *Find(r.content, "515100");
    EXPECT_DOUBLE_EQ(basf.CurrentPrice(), 160);
    // 150 would have been a new low; the date from Held shows that it was never booked.
    EXPECT_EQ(basf.LowDate(), "01.01.22");
    const Position& allianz = *Find(r.content, "840400");
    EXPECT_DOUBLE_EQ(allianz.CurrentPrice(), 210);  // the row of the past, not the future one
    // A high of 300 here would mean that the row from 2078 had been booked before the valid one.
    EXPECT_DOUBLE_EQ(allianz.HighPrice(), 210);
    EXPECT_DOUBLE_EQ(Find(r.content, "723610", 0)->CurrentPrice(), 90);   // bought in 2019
    EXPECT_DOUBLE_EQ(Find(r.content, "723610", 1)->CurrentPrice(), 100);  // bought after it
    const std::vector<std::string> expected = {
        "2 Positionen haben einen neuen Kurs.",
        "Zeile 2: Datum 02.01.20 liegt vor dem Kaufdatum von WKN 515100",
        "Zeile 3: Datum 31.12.78 liegt nach dem heutigen Tag",
        "Zeile 5: Datum 01.02.26 liegt vor dem Kaufdatum von WKN 723610",
    };
    EXPECT_EQ(r.text, expected);
}

// Totals and notes whose text fell into the identifier column are no
// securities; every other row not used keeps its line.
TEST(PriceImportTest, TotalLinesAndNotesAreLeftOutSilently) {
    const Imported r = Import(
        "Bezeichnung;WKN;Kurs;Datum\n"
        "Allianz;840400;200,00;\n"
        ";Gesamtdepotwert (EUR);7.120,89;;\n"
        ";7.120,89;;\n"
        ";Stand: 16.12.2026, Kurse ohne Gewähr;;\n"
        "Unbekannt;999999;1,00;\n"
        "Ohne Kurs;ABC123;;\n",
        With({Held("840400", 100), Held("ABC123", 5)}));
    const std::vector<std::string> expected = {
        "1 Position hat einen neuen Kurs.",
        "Zeile 6: keine Position mit WKN 999999",
        "Zeile 7: Kurs fehlt",
    };
    EXPECT_EQ(r.text, expected);
}

// What a stored 6-byte real cannot hold, or would hold as 0, is not booked.
TEST(PriceImportTest, PricesOutsideTheStoredRangeAreNotUsed) {
    // The 6-byte real holds positive values from about 2.9e-39 to 1.7e38. 1e-39 is too small, and
    // the price for 840400 is too large. 4e-39 fits, but divided by 1.6135 for the US$ position it
    // falls to about 2.5e-39, so the range has to be checked after conversion as well.
    const Imported r = Import(
        "WKN;Kurs;Währung\n"
        "515100;0,000000000000000000000000000000000000001;\n"
        "840400;100000000000000000000000000000000000000000;\n"
        "555750;0,000000000000000000000000000000000000004;DM\n"  // fits, but not in US$
        "716460;0,000000000000000000000000000000000000004;\n",
        With({Held("515100", 100), Held("840400", 100), Held("555750", 100, 1),
              Held("716460", 100)}));
    EXPECT_DOUBLE_EQ(Find(r.content, "515100")->CurrentPrice(), 100);
    EXPECT_DOUBLE_EQ(Find(r.content, "840400")->CurrentPrice(), 100);
    EXPECT_DOUBLE_EQ(Find(r.content, "555750")->CurrentPrice(), 100);
    // A value this close to the limit must not be stored as 0.
    EXPECT_GT(Find(r.content, "716460")->CurrentPrice(), 0);
    const std::vector<std::string> expected = {
        "1 Position hat einen neuen Kurs.",
        "Zeile 2: Kurs außerhalb des darstellbaren Bereichs",
        "Zeile 3: Kurs außerhalb des darstellbaren Bereichs",
        "Zeile 4: Kurs außerhalb des darstellbaren Bereichs",
    };
    EXPECT_EQ(r.text, expected);
}

// CR (the old Macintosh form), LF and CR LF each end a row outside quotes,
// and the summary counts lines so.
TEST(PriceFileTest, EveryLineEndEndsARow) {
    for (const std::string end : {"\r", "\n", "\r\n"}) {
        SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CRLF");
        const std::string csv = "Depotuebersicht" + end + end + "WKN;Bezeichnung;Kurs" + end +
                                "840400;\"Allianz" + end + "vink.\";200,00" + end +
                                "515100;BASF;--" + end;
        const Imported r = Import(csv, With({Held("840400", 100), Held("515100", 100)}));
        EXPECT_DOUBLE_EQ(Find(r.content, "840400")->CurrentPrice(), 200);
        EXPECT_EQ(r.text, (std::vector<std::string>{"1 Position hat einen neuen Kurs.",
                                                    "Zeile 6: Kurs fehlt"}));
    }
}

// Dates with slashes, as an English spreadsheet saves them: the order told
// by a part over 12, else by the number form.
TEST(PriceImportTest, DatesWithSlashesAreReadInTheFilesOrder) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 2, 2022}));
    struct Case {
        const char* name;
        std::string csv;
        std::string low;  // the date the lower price sets
    };
    // A 30 cannot be a month, which fixes the order. 4/5/19 is open: with decimal points it is
    // read month first, as 5 April, with decimal commas day first, as 4 May. In the last case the
    // 30/4/19 of a security that is not held makes the whole file day first, against its decimal
    // points.
    const Case cases[] = {
        {"month first", "WKN,Date,Close\n840400,4/30/19,90.5\n", "30.04.19"},
        {"day first", "WKN,Date,Close\n840400,30/4/2019,90.5\n", "30.04.19"},
        {"undecided, decimal points", "WKN,Date,Close\n840400,4/5/19,90.5\n", "05.04.19"},
        {"undecided, decimal commas", "WKN;Datum;Kurs\n840400;4/5/19;90,5\n", "04.05.19"},
        {"another row decides", "WKN,Date,Close\n840400,04/05/2019,90.5\n555750,30/4/19,1\n",
         "04.05.19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported r = Import(c.csv, With({Held("840400", 100)}));
        EXPECT_DOUBLE_EQ(Find(r.content, "840400")->CurrentPrice(), RoundToReal48(90.5));
        // 90.5 is below the held 100, so the row's date ends up as the low date.
        EXPECT_EQ(Find(r.content, "840400")->LowDate(), c.low);
    }
    // The first row settles month first; 31/31/19 is no date in either order and is reported.
    const Imported bad = Import("WKN,Date,Close\n840400,4/30/19,90.5\n840400,31/31/19,1.5\n",
                                With({Held("840400", 100)}));
    EXPECT_EQ(bad.text, (std::vector<std::string>{"1 Position hat einen neuen Kurs.",
                                                  "Zeile 3: Datum 31/31/19 nicht lesbar"}));
}

// The header names of real bank and portal exports.
TEST(PriceFileTest, HeaderNamesOfRealExports) {
    struct Case {
        const char* name;
        std::string csv;
        double price;
        std::string low;  // the row's date; "16.02.22" for none
        // Summary lines expected after the first; empty unless the case converts a currency.
        std::vector<std::string> notes = {};
    };
    // Where a list has two prices, the redemption price is used before the issue price and the bid
    // (Geldkurs) before the ask (Briefkurs), though the other column stands first in both. The ask
    // serves when it is the only one. "ISIN / WKN" takes either identifier, and "Zeit" gives a
    // date only if its cell holds one; 17:30:05 leaves the row on today's date.
    const Case cases[] = {
        {"ING", "ISIN;Name;Stück;Bewertungskurs;Zeit\nDE0008404005;Allianz;10;90,00;10.02.2022\n",
         90, "10.02.22"},
        {"DKB", "ISIN / WKN;Bezeichnung;Kurs\nDE0008404005;Allianz;90,00\n", 90, "16.02.22"},
        {"DKB WKN", "ISIN / WKN;Bezeichnung;Kurs\n840400;Allianz;90,00\n", 90, "16.02.22"},
        {"onvista",
         "Name;WKN;Akt. Geldkurs;Akt. Geldkurs Currency\nAllianz;840400;46,00;EUR\n",
         46 * 1.95583,
         "16.02.22",
         {"Zeile 2: Kurs für WKN 840400 aus EUR umgerechnet"}},
        {"fund", "WKN;Ausgabepreis;Rücknahmepreis\n840400;95,00;90,00\n", 90, "16.02.22"},
        {"Schlusskurs", "WKN;Schlusskurs\n840400;90,00\n", 90, "16.02.22"},
        {"Kurs aktuell", "WKN;Kurs aktuell\n840400;90,00\n", 90, "16.02.22"},
        {"Letzter Kurs", "WKN;Letzter Kurs\n840400;90,00\n", 90, "16.02.22"},
        {"Geldkurs", "WKN;Briefkurs;Geldkurs\n840400;95,00;90,00\n", 90, "16.02.22"},
        {"Briefkurs", "WKN;Briefkurs\n840400;90,00\n", 90, "16.02.22"},
        {"Schluss", "WKN;Schluss;Kurszeit\n840400;90,00;10.02.22 17:30\n", 90, "10.02.22"},
        {"Close", "WKN;Close\n840400;90.00\n", 90, "16.02.22"},
        {"a time in Zeit", "WKN;Kurs;Zeit\n840400;90,00;17:30:05\n", 90, "16.02.22"},
    };
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 2, 2022}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each expected price is below 100, so the date used can be read from the low date.
        const Imported r = Import(c.csv, With({Held("840400", 100)}));
        std::vector<std::string> expected = {"1 Position hat einen neuen Kurs."};
        expected.insert(expected.end(), c.notes.begin(), c.notes.end());
        EXPECT_EQ(r.text, expected);
        EXPECT_NEAR(Find(r.content, "840400")->CurrentPrice(), c.price, 1e-9);
        EXPECT_EQ(Find(r.content, "840400")->LowDate(), c.low);
    }
}

// Without a header the message names the row that looks most like one,
// not the widest row of data.
TEST(PriceFileTest, TheRefusalNamesTheMostHeaderLikeRow) {
    // The data row has six cells and the real header three, so a choice by width would list
    // Allianz's values as column names.
    const Imported r = Import(
        "Depotübersicht vom 16.02.2022\n"
        "Name;Typ;Wert\n"
        "Allianz;Aktie;1.231,95;2,10;16.236,50;XETRA\n",
        With({Held("840400", 100)}));
    EXPECT_EQ(r.text,
              std::vector<std::string>{
                  "Die Datei hat keine Spalte für die WKN (WKN oder ISIN) und den Kurs. Gefundene "
                  "Spalten: \"Name\", \"Typ\", \"Wert\". Es wurde nichts gebucht."});
}

// The folder's table in Euro beside a portfolio still in DM: a home
// position is in DM whatever row 0 says, and a row in another currency is
// converted into the position's own.
TEST(PriceImportTest, AHomePositionIsInThePortfoliosCurrencyNotTheTables) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 2, 2022}));
    CurrencyTable euroTable = CurrencyTable::Defaults();  // row 1 US$ at 1.6135 DM
    // Row 0 is in Euro from here on, and the US$ rate becomes 1.6135 / 1.95583, about 0.825 EUR.
    ASSERT_TRUE(ConvertCurrencyTableToEuro(euroTable, 1.95583, "DM"));
    PortfolioFileContent content =
        With({Held("840400", 300), Held("555750", 30), Held("716460", 50, 1)});
    // The test depends on this mismatch: the table is in Euro while the portfolio's header still
    // says DM.
    ASSERT_EQ(content.portfolio.header.TradeCurrency(), "DM");
    const auto summary = ImportPrices(ParsePriceFile("WKN;Kurs;Währung\n"
                                                     "840400;100;EUR\n"
                                                     "555750;40;DM\n"
                                                     "716460;10;EUR\n"),
                                      content, euroTable);
    EXPECT_EQ(summary.positionsPriced, 3);
    // 100 EUR have to become DM, while the 40 DM in the next check stay as they are. Taking the
    // home currency from row 0 would get both wrong.
    EXPECT_NEAR(Find(content, "840400")->CurrentPrice(), 195.583, 1e-9);
    EXPECT_NEAR(Find(content, "555750")->CurrentPrice(), 40, 1e-9);
    // 10 EUR at 1.6135 / 1.95583 EUR per US$
    EXPECT_NEAR(Find(content, "716460")->CurrentPrice(), 10 * 1.95583 / 1.6135, 1e-6);
}

// One security's history, as a portal exports it: the newest close is
// booked to the position its file name names, the other days are older.
TEST(PriceImportTest, AHistoryIsBookedToTheSecurityItsNameOrTheCallerGives) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 12, 2026}));
    const testing::TempDir dir;
    const std::string history =
        "Datum;Eröffnung;Hoch;Tief;Schluss;Volumen\n"
        "15.12.2026;120,00;125,00;118,00;123,45;10.000\n"
        "16.12.2026;123,45;130,00;121,00;128,50;12.000\n"
        "14.12.2026;118,00;121,00;117,00;120,00;9.000\n";
    std::ofstream(dir.File("515100.csv"), std::ios::binary) << history;
    std::ofstream(dir.File("Kurse.csv"), std::ios::binary) << history;
    struct Case {
        const char* name;
        std::string file;
        std::string security;
        double basf, allianz;
        std::vector<std::string> text;
    };
    const Case cases[] = {
        {"by its name",
         "515100.csv",
         "",
         128.5,
         100,
         {"1 Position hat einen neuen Kurs.",
          "Zeile 2: WKN 515100 noch einmal in Zeile 3, der Kurs mit dem neueren Datum gilt",
          "Zeile 4: WKN 515100 noch einmal in Zeile 3, der Kurs mit dem neueren Datum gilt"}},
        {"the caller before its name",
         "515100.csv",
         "DE0008404005",
         100,
         128.5,
         {"1 Position hat einen neuen Kurs.",
          "Zeile 2: WKN 840400 noch einmal in Zeile 3, der Kurs mit dem neueren Datum gilt",
          "Zeile 4: WKN 840400 noch einmal in Zeile 3, der Kurs mit dem neueren Datum gilt"}},
        {"neither",
         "Kurse.csv",
         "",
         100,
         100,
         {"Die Datei ist die Kursgeschichte eines einzelnen Wertpapiers, nennt aber weder WKN "
          "noch ISIN, auch nicht im Dateinamen. Bitte geben Sie die WKN oder ISIN an. Es wurde "
          "nichts gebucht."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortfolioFileContent content = With({Held("515100", 100), Held("840400", 100)});
        PriceReadOptions options;
        options.security = c.security;
        const PriceImportSummary summary = ImportPrices(ReadPriceFile(dir.File(c.file), options),
                                                        content, CurrencyTable::Defaults());
        EXPECT_EQ(PriceImportText(summary), c.text);
        EXPECT_DOUBLE_EQ(Find(content, "515100")->CurrentPrice(), c.basf);
        EXPECT_DOUBLE_EQ(Find(content, "840400")->CurrentPrice(), c.allianz);
    }
}

// rows rows of a list of two held WKNs whose number form the prices tell
// ("1,5") or leave open ("1.500").
std::string ListOfRows(int rows, const std::string& price) {
    std::string csv = "WKN;Kurs\n";
    for (int i = 0; i < rows; ++i) csv += (i % 2 ? "840400;" : "515100;") + price + "\n";
    return csv;
}

// The hook sees the rows of every pass the import makes as one count, and
// stopping it in any pass books nothing.
TEST(PriceImportTest, TheProgressHookCountsEveryPassAndACancelBooksNothing) {
    struct Case {
        const char* name;
        std::string csv;
        std::size_t stopAt;  // 0: never
        std::vector<std::pair<std::size_t, std::size_t>> calls;
        bool cancelled;
    };
    const Case cases[] = {
        {"one pass", ListOfRows(10000, "1,5"), 0, {{4096, 10000}, {8192, 10000}}, false},
        {"the form from the prices: two",
         ListOfRows(5000, "1.500"),
         0,
         {{4096, 10000}, {9096, 10000}},
         false},
        {"stopped", ListOfRows(10000, "1,5"), 8192, {{4096, 10000}, {8192, 10000}}, true},
        {"stopped in the second pass",
         ListOfRows(5000, "1.500"),
         9096,
         {{4096, 10000}, {9096, 10000}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortfolioFileContent content = With({Held("515100", 1000), Held("840400", 1000)});
        const PortfolioFileContent before = content;
        std::vector<std::pair<std::size_t, std::size_t>> calls;
        const PriceImportSummary summary =
            ImportPrices(ParsePriceFile(c.csv), content, CurrencyTable::Defaults(),
                         [&](std::size_t read, std::size_t inAll) {
                             calls.emplace_back(read, inAll);
                             return read != c.stopAt;
                         });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(summary.cancelled, c.cancelled);
        if (c.cancelled) {
            EXPECT_EQ(content, before);
            EXPECT_EQ(summary.positionsPriced, 0);
            EXPECT_TRUE(summary.notes.empty());
            EXPECT_EQ(
                PriceImportText(summary),
                std::vector<std::string>{"Der Import wurde abgebrochen. Es wurde nichts gebucht."});
        } else {
            EXPECT_EQ(summary.positionsPriced, 2);
        }
    }
}

// A list another program rewrites after it was read is not booked from:
// its number form and its rows may no longer be the ones decided on.
TEST(PriceImportTest, AFileChangedAfterTheFirstPassBooksNothing) {
    const testing::TempDir dir;
    const std::string path = dir.File("kurse.csv");
    std::ofstream(path, std::ios::binary) << ListOfRows(100, "1,5");
    const PriceFile file = ReadPriceFile(path);
    ASSERT_EQ(file.error, PriceFileError::kNone);
    std::filesystem::resize_file(path, 500);
    PortfolioFileContent content = With({Held("515100", 1), Held("840400", 1)});
    const PortfolioFileContent before = content;
    const PriceImportSummary summary = ImportPrices(file, content, CurrencyTable::Defaults());
    EXPECT_EQ(summary.fileError, PriceFileError::kChanged);
    EXPECT_EQ(content, before);
    EXPECT_EQ(PriceImportText(summary),
              std::vector<std::string>{
                  "Die Datei wurde während des Lesens geändert. Es wurde nichts gebucht."});
}

std::unique_ptr<PriceArchive> MemoryArchive() {
    std::string error;
    auto archive = PriceArchive::InMemory(error);
    EXPECT_TRUE(archive) << error;
    return archive;
}

// What the archive keeps of an import: every dated row up to today as it
// stands (its currency, a bond's "%", an undated row as today's), the
// securities not held too, and the ISIN of a row that names both.
TEST(PriceImportArchive, KeepsEveryRowAsItStands) {
    const testing::Today today(16, 12, 2026);
    auto archive = MemoryArchive();
    PortfolioFileContent content =
        With({Bought("515100", 40, kShare, "01.06.26"), Bought("113504", 99, kBond, "01.06.26")});
    const std::string csv =
        "WKN;ISIN;Kurs;Datum;W\xE4hrung\n"
        "515100;DE0005151005;41,00;14.12.2026;EUR\n"
        "515100;;42,00;15.12.2026;USD\n"
        "515100;;38,00;01.01.2026;\n"     // before the purchase: archived, not booked
        "113504;;101,50;15.12.2026;\n"    // a bond's price is a percent
        "999999;;7,00;;\n"                // not held, undated: today's
        "840400;;9,00;17.12.2026;EUR\n";  // after today: neither
    PriceArchiving archiving;
    archiving.archive = archive.get();
    const PriceImportSummary summary =
        ImportPrices(ParsePriceFile(csv), content, CurrencyTable::Defaults(), {}, archiving);
    EXPECT_EQ(summary.rowsArchived, 5u);
    EXPECT_EQ(summary.archiveError, "");
    const int day = DayNumber(2026, 12, 16);
    EXPECT_EQ(archive->Prices("515100"),
              (std::vector<ArchivedPrice>{{DayNumber(2026, 1, 1), 38, "DEM", PriceOrigin::kImport},
                                          {day - 2, 41, "EUR", PriceOrigin::kImport},
                                          {day - 1, 42, "USD", PriceOrigin::kImport}}));
    EXPECT_EQ(archive->Prices("113504").at(0).currency, "%");
    EXPECT_EQ(archive->Prices("999999"),
              (std::vector<ArchivedPrice>{{day, 7, "", PriceOrigin::kImport}}));
    EXPECT_TRUE(archive->Prices("840400").empty());
    EXPECT_EQ(archive->WknOfIsin("DE0005151005"), "515100");
    EXPECT_EQ(summary.positionsPriced, 2);
}

// Abbrechen, a file that changed and an archive that cannot be written:
// the first two book and archive nothing; the last books and says why
// nothing was archived.
TEST(PriceImportArchive, NothingIsArchivedOfAnImportThatDidNotGoThrough) {
    const testing::Today today(16, 12, 2026);
    const std::string csv = ListOfRows(10000, "1,5");
    {
        auto archive = MemoryArchive();
        PortfolioFileContent content = With({Held("515100", 1), Held("840400", 1)});
        PriceArchiving archiving;
        archiving.archive = archive.get();
        const PriceImportSummary summary = ImportPrices(
            ParsePriceFile(csv), content, CurrencyTable::Defaults(),
            [](std::size_t read, std::size_t) { return read < 8192; }, archiving);
        EXPECT_TRUE(summary.cancelled);
        EXPECT_EQ(archive->PriceCount(), 0);
        EXPECT_EQ(summary.rowsArchived, 0u);
    }
    {
        const testing::TempDir dir;
        const std::string path = dir.File("kurse.csv");
        std::ofstream(path, std::ios::binary) << csv;
        const PriceFile file = ReadPriceFile(path);
        std::filesystem::resize_file(path, 500);
        auto archive = MemoryArchive();
        PortfolioFileContent content = With({Held("515100", 1), Held("840400", 1)});
        PriceArchiving archiving;
        archiving.archive = archive.get();
        const PriceImportSummary summary =
            ImportPrices(file, content, CurrencyTable::Defaults(), {}, archiving);
        EXPECT_EQ(summary.fileError, PriceFileError::kChanged);
        EXPECT_EQ(archive->PriceCount(), 0);
    }
    {
        // Another program holds the archive for writing.
        const testing::TempDir dir;
        std::string error;
        auto archive = PriceArchive::OpenOrCreate(dir.File(kArchiveFileName), error);
        ASSERT_TRUE(archive) << error;
        auto holder = PriceArchive::Open(dir.File(kArchiveFileName), error);
        ASSERT_TRUE(holder && holder->Begin()) << error;
        PortfolioFileContent content = With({Held("515100", 1), Held("840400", 1)});
        PriceArchiving archiving;
        archiving.archive = archive.get();
        const PriceImportSummary summary =
            ImportPrices(ParsePriceFile(csv), content, CurrencyTable::Defaults(), {}, archiving);
        EXPECT_EQ(summary.positionsPriced, 2);
        EXPECT_NE(summary.archiveError, "");
        const std::vector<std::string> text = PriceImportText(summary);
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text[1].rfind("Das Kursarchiv kann nicht geschrieben werden: ", 0), 0u)
            << text[1];
        holder->Rollback();
        EXPECT_EQ(archive->PriceCount(), 0);
    }
}

// A list of several hundred MiB is read in pieces: the import holds its
// buffers, the chosen rows and the notes, never the file, and its rows go
// into the archive file as they come. Measured in a
// child of its own, with the peak of resident memory reset before the read.
// The bound holds under the address sanitizer as well: its shadow adds an
// eighth to what is resident, and the import frees too few blocks for the
// sanitizer's quarantine of freed blocks to grow far.
constexpr double kImportMemoryBound = 256.0 * (1 << 20);
constexpr std::uintmax_t kLongListBytes = std::uintmax_t{384} << 20;

TEST(PriceImportMemory, AListOfHundredsOfMiBTakesABoundedMemory) {
    const testing::TempDir dir;
    const std::string path = dir.File("kurse.csv");
    // A bank's export of 400 securities, day after day, with their long
    // names; the portfolio holds every tenth of them. Long rows keep the
    // rows few, for the sanitizer build's sake.
    std::uintmax_t size = 0;
    {
        std::ofstream out(path, std::ios::binary);
        const std::string name(360, 'x');
        out << "Bezeichnung;WKN;Datum;Kurs\r\n";
        char row[512];
        for (int i = 0; size < kLongListBytes; ++i) {
            const int day = 1 + i / 400 % 28, month = 1 + i / 11200 % 12;
            const int n =
                std::snprintf(row, sizeof row, "%s %d;%d;%02d.%02d.2025;%d,%02d\r\n", name.c_str(),
                              i % 400, 500000 + i % 400, day, month, 10 + i % 90, i % 100);
            out.write(row, n);
            size += static_cast<std::uintmax_t>(n);
        }
    }
    ASSERT_GT(static_cast<double>(size), kImportMemoryBound);
    const int child = testing::RunInChild([&] {
        ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 12, 2026}));
        PortfolioFileContent content;
        for (int s = 0; s < 40; ++s) {
            content.portfolio.positions.SetAddMode();
            content.portfolio.positions.PutItem(Held(std::to_string(500000 + 10 * s), 50));
        }
        // Every row goes into an archive file as well, in one transaction;
        // not under the address sanitizer, whose quarantine keeps the blocks
        // SQLite frees at every row (up to its own 256 MiB).
        std::string error;
        auto archive = PriceArchive::OpenOrCreate(dir.File(kArchiveFileName), error);
        if (!archive) return false;
        PriceArchiving archiving;
#if !defined(__SANITIZE_ADDRESS__)
        archiving.archive = archive.get();
#endif
        if (!testing::ResetPeakMemory()) return false;
        const PriceFile file = ReadPriceFile(path);
        const PriceImportSummary summary =
            ImportPrices(file, content, CurrencyTable::Defaults(), {}, archiving);
        const double peak = testing::ProcessMemoryFigure("VmHWM:");
        EXPECT_EQ(file.error, PriceFileError::kNone);
        EXPECT_EQ(summary.positionsPriced, 40);
        EXPECT_GT(file.rowCount, 1'000'000u);
        if (archiving.archive) {
            EXPECT_EQ(summary.rowsArchived, file.rowCount) << summary.archiveError;
        }
        EXPECT_LT(peak, kImportMemoryBound) << "file " << size << " bytes";
        return true;
    });
    EXPECT_EQ(child, 0) << "the import in the child failed";
}

}  // namespace
}  // namespace falbrix
