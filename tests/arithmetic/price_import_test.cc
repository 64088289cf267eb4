// The price list reader and the import into a portfolio.
#include "arithmetic/price_import.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "arithmetic/bookings.h"
#include "arithmetic/euro.h"
#include "data/clock.h"
#include "data/dates.h"

namespace falbrix {
namespace {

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
        ASSERT_FALSE(f.rows.empty());
        EXPECT_EQ(f.rows[0].problem, RowProblem::kNone);
        EXPECT_DOUBLE_EQ(f.rows[0].price, c.price);
        EXPECT_EQ(f.rows[0].date, c.date);
        EXPECT_EQ(f.rows[0].line, c.line);
    }
    const PriceFile bank = ParsePriceFile(kBank);
    ASSERT_EQ(bank.rows.size(), 2u);  // the total line has no WKN
    EXPECT_EQ(bank.rows[1].problem, RowProblem::kPriceMissing);
    EXPECT_EQ(bank.rows[1].line, 4);
    // A last line without line end whose one cell the parser flushes only at the end.
    const PriceFile last = ParsePriceFile("WKN;Kurs\n840400");
    ASSERT_EQ(last.rows.size(), 1u);
    EXPECT_EQ(last.rows[0].line, 2);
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
        {"too large", std::string(kMaxPriceFileBytes + 1, 'a'), PriceFileError::kTooLarge},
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
    EXPECT_TRUE(IsinCheckDigitValid("DE0008404005"));
    EXPECT_TRUE(IsinCheckDigitValid("US0378331005"));
    EXPECT_FALSE(IsinCheckDigitValid("DE0008404006"));
    EXPECT_FALSE(IsinCheckDigitValid("DE000840400"));
}

TEST(PriceImportTest, MatchesConvertsAndReports) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 2, 2022}));
    CurrencyTable table = CurrencyTable::Defaults();  // row 0 DM, row 1 US$ at 1.6135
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
    EXPECT_EQ(summary.positionsPriced, 4);
    EXPECT_DOUBLE_EQ(Find(content, "840400", 0)->CurrentPrice(), 200);
    EXPECT_DOUBLE_EQ(Find(content, "840400", 1)->CurrentPrice(), 200);
    EXPECT_EQ(Find(content, "840400")->HighDate(), "10.02.22");
    EXPECT_EQ(Find(content, "840400")->CurrentDate(), "01.01.22");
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
        "Zeile 12: Kurs zu groß",
        "Zeile 13: Kurs fehlt",
    };
    EXPECT_EQ(PriceImportText(summary), expected);
}

TEST(PriceImportTest, EuroInADmPortfolioAndBookingEqualsTheWalk) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 2, 2022}));
    PortfolioFileContent content = With({Held("840400", 300)});
    Position walked = *Find(content, "840400");
    walked.SetStopPrice(1);
    content.portfolio.positions.MutableAt(0).SetStopPrice(1);
    ImportPrices(ParsePriceFile("WKN;Kurs;Währung\n840400;100;EUR\n"), content,
                 CurrencyTable::Defaults());
    BookNewPrice(walked, 100 * 1.95583, content.portfolio.header, TodayText());
    EXPECT_EQ(*Find(content, "840400"), walked);
}

// The folder's table in Euro beside a portfolio still in DM: a home
// position is in DM whatever row 0 says, and a row in another currency is
// converted into the position's own.
TEST(PriceImportTest, AHomePositionIsInThePortfoliosCurrencyNotTheTables) {
    ScopedClock scoped(std::make_shared<FixedClock>(CalendarDate{16, 2, 2022}));
    CurrencyTable euroTable = CurrencyTable::Defaults();  // row 1 US$ at 1.6135 DM
    ASSERT_TRUE(ConvertCurrencyTableToEuro(euroTable, 1.95583, "DM"));
    PortfolioFileContent content =
        With({Held("840400", 300), Held("555750", 30), Held("716460", 50, 1)});
    ASSERT_EQ(content.portfolio.header.TradeCurrency(), "DM");
    const auto summary = ImportPrices(ParsePriceFile("WKN;Kurs;Währung\n"
                                                     "840400;100;EUR\n"
                                                     "555750;40;DM\n"
                                                     "716460;10;EUR\n"),
                                      content, euroTable);
    EXPECT_EQ(summary.positionsPriced, 3);
    EXPECT_NEAR(Find(content, "840400")->CurrentPrice(), 195.583, 1e-9);
    EXPECT_NEAR(Find(content, "555750")->CurrentPrice(), 40, 1e-9);
    // 10 EUR at 1.6135 / 1.95583 EUR per US$
    EXPECT_NEAR(Find(content, "716460")->CurrentPrice(), 10 * 1.95583 / 1.6135, 1e-6);
}

}  // namespace
}  // namespace falbrix
