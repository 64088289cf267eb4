// The export read back with libcsv and with the price import's reader, and
// compared with FiguresOf at the written precision, in both formats.
#include "reports/export_rows.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>
#include <string_view>

#include "arithmetic/bookings.h"
#include "arithmetic/position_figures.h"
#include "arithmetic/price_import.h"
#include "data/price_file.h"
#include "data/real48.h"
#include "small_portfolio.h"

namespace falbrix {
namespace {

// Exports portfolios in memory and compares the cells with values computed separately from the
// same positions. Most tests write CSV text and parse it again, with Read on top of libcsv or with
// ParsePriceFile, while some take the rows straight from PositionRows or TransactionRows. Read
// fills a Table through the two callbacks: it begins with one empty row, OnField appends to the
// last row and OnRow opens the next. Column finds cells by header name, so the checks do not
// depend on column order, and Number turns either number form into a double.
struct Table {
    std::vector<std::vector<std::string>> rows{{}};
};

// libcsv hands back the Table given to csv_parse as data. The field comes as pointer and length,
// without relying on a terminating zero.
void OnField(void* s, size_t n, void* data) {
    static_cast<Table*>(data)->rows.back().emplace_back(static_cast<const char*>(s), n);
}
// Called at the end of a record, so one empty row is left over after the last record.
void OnRow(int, void* data) {
    static_cast<Table*>(data)->rows.emplace_back();
}

// Strict mode makes misplaced quotes an error. csv_parse then returns fewer bytes than it was
// given, which the size comparison reports. csv_fini ends a last record that has no line end, so
// exactly one surplus row remains to be dropped.
Table Read(std::string text, char sep) {
    Table t;
    csv_parser parser;
    csv_init(&parser, CSV_STRICT);
    csv_set_delim(&parser, static_cast<unsigned char>(sep));
    EXPECT_EQ(csv_parse(&parser, text.data(), text.size(), OnField, OnRow, &t), text.size());
    csv_fini(&parser, OnField, OnRow, &t);
    csv_free(&parser);
    t.rows.pop_back();
    return t;
}

// std::from_chars ignores the locale and knows only the point, hence the replacement. The end
// pointer must reach the end of the cell: a grouped "1.234,5" would become "1.234.5", stop after
// 1.234 and fail. An empty cell passes this check and gives 0.
double Number(std::string cell) {
    for (char& c : cell)
        if (c == ',') c = '.';
    double v = 0;
    const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), v);
    EXPECT_EQ(r.ptr, cell.data() + cell.size()) << cell;
    return v;
}

// Sends the expected figure through the same formatting as a written cell and reads it back, so
// both sides can be compared with == and need no tolerance. It therefore takes FixedCell's
// rounding as given.
double Rounded(double v, int decimals) {
    return Number(FixedCell(v, decimals, ExportFormat::International));
}

// The column named so in the header row.
std::size_t Column(const Table& t, const std::string& name) {
    const auto& header = t.rows.at(0);
    const auto it = std::find(header.begin(), header.end(), name);
    EXPECT_NE(it, header.end()) << name;
    return static_cast<std::size_t>(it - header.begin());
}

// The small portfolio with an option beside its shares and bonds, and a
// price that the file stores inexactly.
PortfolioFileContent EveryKind(const CurrencyTable& currencies) {
    PortfolioFileContent content = testing::SmallPortfolio(currencies);
    // Adds the kind Option, which the set of kinds at the end of the first test requires.
    testing::BuySmall(content, currencies,
                      {.title = "Call Daimler", .kind = kOption, .nominal = 500, .price = 3.17},
                      "Optionsschein", "710000", 0);
    return content;
}

TEST(ExportRows, PositionsReadBackAsFiguresOf) {
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content = EveryKind(currencies);
    // The same valuation serves the export and the expected figures, so both use the same rates
    // and header.
    const Valuation valuation(currencies, content.portfolio.header);
    for (const ExportFormat format : {ExportFormat::German, ExportFormat::International}) {
        SCOPED_TRACE(format == ExportFormat::German ? "de" : "intl");
        std::ostringstream out;
        WriteExport(out, PositionRows(content.portfolio.positions, valuation, format), format);
        std::string text = out.str();
        const std::string bom = "\xEF\xBB\xBF";
        ASSERT_EQ(text.starts_with(bom), format == ExportFormat::German);
        // The byte order mark would otherwise become part of the first header cell, and the lookup
        // of "Titel" would fail.
        if (format == ExportFormat::German) text.erase(0, 3);
        const Table t = Read(text, format == ExportFormat::German ? ';' : ',');
        ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(content.portfolio.positions.Count()) + 1);
        EXPECT_EQ(t.rows[0][0], "Titel");
        PositionList list = content.portfolio.positions;
        Position p;
        std::set<std::string> kinds;
        // Row 0 is the header, so the walk over the list starts at row 1 and expects the rows in
        // list order.
        std::size_t i = 1;
        for (bool more = list.First(p); more; more = list.Next(p), ++i) {
            SCOPED_TRACE(p.Title());
            const auto& row = t.rows[i];
            ASSERT_EQ(row.size(), t.rows[0].size());
            const PositionFigures f = FiguresOf(p, valuation);
            EXPECT_EQ(row[Column(t, "Titel")], p.Title());
            EXPECT_EQ(row[Column(t, "WKN")], p.SecurityNo());
            kinds.insert(row[Column(t, "Art")]);
            EXPECT_EQ(row[Column(t, "Währung")], currencies.Code(p.CurrencyIndex()));
            // Stored values read back to the stored value exactly.
            const struct {
                const char* column;
                double stored;
            } fields[] = {{"Stück/Nominal", p.Nominal()},
                          {"Kaufkurs", p.PurchasePrice()},
                          {"Kurs", p.CurrentPrice()},
                          {"Höchstkurs", p.HighPrice()},
                          {"Tiefstkurs", p.LowPrice()},
                          {"Kursziel", p.TargetPrice()},
                          {"Stoppkurs", p.StopPrice()},
                          {"Zinssatz", p.InterestRate()},
                          {"Kaufdevisenkurs", p.PurchaseRate()},
                          {"Devisenkurs", f.rate}};
            for (const auto& c : fields) {
                SCOPED_TRACE(c.column);
                // A cell such as "3,17" reads as the double nearest to 3.17, which is not the
                // stored value, because a Real48 has fewer mantissa bits. Rounding it to Real48
                // again must give exactly what is stored.
                EXPECT_EQ(RoundToReal48(Number(row[Column(t, c.column)])), c.stored);
            }
            EXPECT_EQ(row[Column(t, "Datum Höchstkurs")], p.HighDate());
            // Kinds ordered before kBond must leave the interest date empty and the others must
            // fill it, so this check depends on the order of the kind values.
            EXPECT_EQ(row[Column(t, "Zinstermin")].empty(), p.Kind() < kBond);
            // Computed figures are compared at a fixed number of decimals: two for amounts, four
            // for percentages, six for the price change. The rate change is compared at ten
            // although its cell may have fewer; as numbers, trailing zeros make no difference.
            const struct {
                const char* column;
                double figure;
                int decimals;
            } checks[] = {{"Kaufwert", f.purchaseCost, 2},
                          {"Kurswert", f.value, 2},
                          {"fikt. Verkaufsspesen", f.saleFees, 2},
                          {"Verkaufswert", f.saleValue, 2},
                          {"Stückzinsen heute", f.report.term.accruedInterest, 2},
                          {"Gewinn", f.gain, 2},
                          {"Gewinn %", f.gainPercent, 4},
                          {"Änderung Kurs", f.change.price, 6},
                          {"Änderung Devisenkurs", f.change.rate, 10},
                          {"Änderung Stückzinsen", f.change.accruedInterest, 2},
                          {"Änderung Erträge", f.change.income, 2},
                          {"Änderung Gewinn", f.change.gain, 2},
                          {"Änderung %", f.change.percent, 4},
                          {"Kaufspesen", p.PurchaseFees(), 2},
                          {"Quellensteuer", p.WithholdingTax(), 2}};
            for (const auto& c : checks) {
                SCOPED_TRACE(c.column);
                EXPECT_EQ(Number(row[Column(t, c.column)]), Rounded(c.figure, c.decimals));
            }
        }
        // Shows that the loop really met a position of each of these four kinds, so the checks
        // above did not pass for want of data.
        EXPECT_EQ(kinds, (std::set<std::string>{"Aktie", "Option", "Anleihe", "Nullkupon"}));
    }
}

// A value the file stores inexactly is written as it was typed, and every
// Real48 reads back to itself.
TEST(ExportRows, StoredValuesReadAsTyped) {
    const struct {
        double typed;
        const char* de;
    } cases[] = {{256.9, "256,9"},   {3.17, "3,17"},         {0.1, "0,1"}, {1e-7, "1e-07"},
                 {101.35, "101,35"}, {19999998, "19999998"}, {0, "0"},     {-44.8, "-44,8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.de);
        // Brings the typed number to the value a file would hold. For 256.9 that differs slightly
        // from the double, yet the cell must read "256,9" and not show the difference in further
        // digits.
        const double stored = RoundToReal48(c.typed);
        EXPECT_EQ(StoredCell(stored, ExportFormat::German), c.de);
        EXPECT_EQ(RoundToReal48(Number(StoredCell(stored, ExportFormat::International))), stored);
    }
    // A value that is no Real48 (a quotient) keeps all its digits.
    EXPECT_EQ(Number(StoredCell(1.0 / 3.0, ExportFormat::International)), 1.0 / 3.0);
}

// The price list the import reads is the export's own form: the exported
// positions come back with their prices and price dates, booked as the
// price walk books the same price typed on that date.
TEST(ExportRows, TheExportIsAPriceListForTheImport) {
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content = EveryKind(currencies);
    const Valuation valuation(currencies, content.portfolio.header);
    for (const ExportFormat format : {ExportFormat::German, ExportFormat::International}) {
        SCOPED_TRACE(format == ExportFormat::German ? "de" : "intl");
        std::ostringstream out;
        WriteExport(out, PositionRows(content.portfolio.positions, valuation, format), format);
        // The text goes in with its byte order mark, where there is one, and the reader has to
        // find out the number form by itself.
        const PriceFile file = ParsePriceFile(out.str());
        ASSERT_EQ(file.error, PriceFileError::kNone);
        EXPECT_EQ(file.germanNumbers, format == ExportFormat::German);
        const std::vector<PriceRow> rows = PriceRows(file);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(content.portfolio.positions.Count()));
        // A fresh copy for each format, so the second import does not start from positions the
        // first has already booked.
        PortfolioFileContent again = content;
        const PriceImportSummary summary = ImportPrices(file, again, currencies);
        EXPECT_EQ(summary.positionsPriced, content.portfolio.positions.Count());
        for (int i = 0; i < content.portfolio.positions.Count(); ++i) {
            SCOPED_TRACE(content.portfolio.positions.At(i).Title());
            Position typed = content.portfolio.positions.At(i);
            EXPECT_EQ(RoundToReal48(rows[static_cast<std::size_t>(i)].price), typed.CurrentPrice());
            // The expected position is booked as well and not simply compared with the original,
            // because booking a price may change more than the price. The comparison below covers
            // the whole position, so a side effect of the import that BookNewPrice lacks would
            // show.
            BookNewPrice(typed, typed.CurrentPrice(), content.portfolio.header,
                         typed.CurrentDate());
            EXPECT_TRUE(again.portfolio.positions.At(i) == typed);
        }
    }
}

// A share bought in Yen as a spreadsheet multiplies it: Stück x Kurs x
// Devisenkurs must give the list's value, so rates are written as stored;
// computed changes carry no binary noise.
TEST(ExportRows, RatesAsStoredAndComputedFiguresAtTheirPrecision) {
    CurrencyTable currencies = CurrencyTable::Defaults();
    constexpr int kYen = 4;
    // Guards the fixed index: if the order of the default currencies changes, the test stops here
    // and does not set the rate of another currency.
    ASSERT_EQ(currencies.Code(kYen), "Yen");
    currencies.SetRate(kYen, 0.006478);
    PortfolioFileContent content;
    testing::BuySmall(
        content, currencies,
        {.title = "Toyota", .nominal = 19434, .price = 253.35, .rate = 0.0065, .currency = kYen},
        "Common Stock", "853510", 0);
    Position p = content.portfolio.positions.At(0);
    // The reference values are the base of the change columns: 256.9 - 253.35 gives "3,550000",
    // and 0.006478 - 0.0065 gives "-0,000022".
    p.SetRefPrice(253.35);
    p.SetRefRate(0.0065);
    p.SetCurrentPrice(256.9);
    // p is a copy, so its changes reach the portfolio only through Put.
    content.portfolio.positions.Put(p, true);
    const Valuation valuation(currencies, content.portfolio.header);

    Table t;
    t.rows = PositionRows(content.portfolio.positions, valuation, ExportFormat::German);
    ASSERT_EQ(t.rows.size(), 2u);
    const auto& row = t.rows[1];
    const struct {
        const char* column;
        const char* cell;
    } cells[] = {{"Kaufdevisenkurs", "0,0065"},
                 {"Devisenkurs", "0,006478"},
                 {"Kurs", "256,9"},
                 {"Änderung Kurs", "3,550000"},
                 {"Änderung Devisenkurs", "-0,000022"}};
    for (const auto& c : cells) EXPECT_EQ(row[Column(t, c.column)], c.cell) << c.column;
    // The value the spreadsheet computes from the cells is the list's value.
    const PositionFigures f = FiguresOf(content.portfolio.positions.At(0), valuation);
    // 19434 x 256.9 x 0.006478 is 32342.03 after rounding. With the rate cut to four decimals,
    // 0.0065, the product would be 32451.86, which is why the cell must carry the rate in full.
    EXPECT_EQ(
        FixedCell(19434 * Number(row[Column(t, "Kurs")]) * Number(row[Column(t, "Devisenkurs")]), 2,
                  ExportFormat::German),
        row[Column(t, "Kurswert")]);
    EXPECT_EQ(FixedCell(f.value, 2, ExportFormat::German), row[Column(t, "Kurswert")]);
    // Percentages with four decimals, amounts with two.
    for (const char* column : {"Gewinn %", "Änderung %"}) {
        const std::string& cell = row[Column(t, column)];
        // The distance from the comma to the end includes the comma itself, so 5 means four
        // decimals and the 3 below means two.
        EXPECT_EQ(cell.size() - cell.find(','), 5u) << column << ": " << cell;
    }
    const std::string& gain = row[Column(t, "Gewinn")];
    EXPECT_EQ(gain.size() - gain.find(','), 3u) << gain;

    // The change of two stored rates is exact at their decimals.
    const struct {
        // The result has as many decimals as the longer of the two rates: six for 0.006478 against
        // 0.0065, four for 1.6135 against itself even though the change is zero, none for 1
        // against 1. A tiny change is written out as "0,0000001", without an exponent, unlike a
        // stored value of that size.
        double rate, refRate;
        const char* cell;
    } changes[] = {{0.006478, 0.0065, "-0,000022"},
                   {1.85862396655, 1.6135, "0,24512396655"},
                   {1.6135, 1.6135, "0,0000"},
                   {1, 1, "0"},
                   {1e-7, 0, "0,0000001"}};
    for (const auto& c : changes)
        EXPECT_EQ(
            RateChangeCell(RoundToReal48(c.rate), RoundToReal48(c.refRate), ExportFormat::German),
            c.cell)
            << c.rate << " " << c.refRate;

    // The rate of a sale as stored, its percentages with four decimals.
    Position sold = p;
    // In a sold position the current rate is the rate of the sale, while the purchase rate of
    // 0.0065 stays from the buy. Restore puts the record in directly, without booking a sale.
    sold.SetCurrentRate(0.006478);
    content.transactions.Restore({sold}, 10, 10, 0, false);
    Table sales;
    sales.rows = TransactionRows(content.transactions, currencies, ExportFormat::International);
    ASSERT_EQ(sales.rows.size(), 2u);
    EXPECT_EQ(sales.rows[1][Column(sales, "Verkaufsdevisenkurs")], "0.006478");
    EXPECT_EQ(sales.rows[1][Column(sales, "Kaufdevisenkurs")], "0.0065");
    for (const char* column : {"Gewinn %", "Gewinn % p.a."}) {
        const std::string& cell = sales.rows[1][Column(sales, column)];
        EXPECT_EQ(cell.size() - cell.find('.'), 5u) << column << ": " << cell;
    }
}

// Text that a spreadsheet would evaluate is written with a leading "'";
// numbers, negative ones too, stay numbers.
TEST(ExportRows, TextThatLooksLikeAFormulaIsNotOne) {
    // Only the first character decides: an equals sign, plus, minus, at sign, tab or carriage
    // return brings the apostrophe. "Sa=1" has its sign inside and stays as it is, and so does a
    // title that starts with a digit.
    const struct {
        const char* title;
        const char* cell;
    } cases[] = {{"=1+1", "'=1+1"},
                 {"+2+3", "'+2+3"},
                 {"-2+3", "'-2+3"},
                 {"@SUM(1;2)", "'@SUM(1;2)"},
                 {"=cmd|'/c calc'!A0", "'=cmd|'/c calc'!A0"},
                 {"\tTab", "'\tTab"},
                 {"\rCR", "'\rCR"},
                 {"Siemens", "Siemens"},
                 {"3M Company", "3M Company"},
                 {"Sa=1", "Sa=1"},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(TextCell(c.title), c.cell) << c.title;

    // Through the whole export: every text field of a record, in both forms.
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content;
    // Together with the bank set below, the four text fields start with four different signs, so a
    // field written without TextCell's treatment would fail its own check.
    testing::BuySmall(content, currencies, {.title = "=1+1", .price = 44.8}, "@SUM(1;2)", "-2+3",
                      0);
    Position p = content.portfolio.positions.At(0);
    p.SetBank("+49 Bank");
    p.SetRefPrice(50);  // a negative change: a number, not text
    content.portfolio.positions.Put(p, true);
    const Valuation valuation(currencies, content.portfolio.header);
    for (const ExportFormat format : {ExportFormat::German, ExportFormat::International}) {
        std::ostringstream out;
        WriteExport(out, PositionRows(content.portfolio.positions, valuation, format), format);
        std::string text = out.str();
        if (format == ExportFormat::German) text.erase(0, 3);
        const Table t = Read(text, format == ExportFormat::German ? ';' : ',');
        ASSERT_EQ(t.rows.size(), 2u);
        const auto& row = t.rows[1];
        EXPECT_EQ(row[Column(t, "Titel")], "'=1+1");
        EXPECT_EQ(row[Column(t, "Titel 2")], "'@SUM(1;2)");
        EXPECT_EQ(row[Column(t, "WKN")], "'-2+3");
        EXPECT_EQ(row[Column(t, "Bank")], "'+49 Bank");
        // 44.8 - 50 = -5.2. The leading minus must not bring an apostrophe, or Number would fail
        // on the cell.
        EXPECT_EQ(Number(row[Column(t, "Änderung Kurs")]), -5.2);
        for (const std::string& cell : row) {
            // Empty cells are skipped first because front() needs at least one character. Of the
            // rest, a cell that starts with one of the signs has to be a number to its last
            // character; Number itself reports a failure, so its result is not used.
            if (cell.empty() || cell.front() == '\'') continue;
            // Every other cell that starts so is a number.
            if (std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos)
                Number(cell);
        }
    }
}

TEST(ExportRows, QuotesByRfc4180) {
    // The cells hold, in turn, a semicolon with quotes, a comma, nothing special and a line break.
    // A cell is quoted for its own format's separator, so "x,y" stays bare in the German form and
    // is quoted in the international one. Quotes and line breaks call for quoting in both, inner
    // quotes are doubled, and records end in CR LF while the line break inside a cell stays a lone
    // LF.
    const std::vector<ExportRow> rows = {{"a;b \"c\"", "x,y", "plain", "l\nf"}};
    std::ostringstream de, intl;
    WriteExport(de, rows, ExportFormat::German);
    WriteExport(intl, rows, ExportFormat::International);
    EXPECT_EQ(de.str(), "\xEF\xBB\xBF\"a;b \"\"c\"\"\";x,y;plain;\"l\nf\"\r\n");
    EXPECT_EQ(intl.str(), "\"a;b \"\"c\"\"\",\"x,y\",plain,\"l\nf\"\r\n");
    const Table t = Read(intl.str(), ',');
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0], rows[0]);
}

TEST(ExportRows, TransactionsCarryTheSaleFigures) {
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content = testing::SmallPortfolio(currencies);
    Table rows;
    rows.rows = TransactionRows(content.transactions, currencies, ExportFormat::International);
    // A header and at least one sale, since with an empty list the loop below would check nothing.
    ASSERT_GE(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0][kCurrentPriceColumn], "Verkaufskurs");
    TransactionList list = content.transactions;
    Position s;
    std::size_t i = 1;
    for (bool more = list.First(s); more; more = list.Next(s), ++i) {
        SCOPED_TRACE(s.Title());
        const auto& row = rows.rows[i];
        // Gain and proceeds are computed, so they are compared at two decimals. The sale price is
        // a stored value and has to read back exactly; it is the CurrentPrice of the sold
        // position.
        EXPECT_EQ(Number(row[Column(rows, "Gewinn")]), Rounded(SaleGain(s), 2));
        EXPECT_EQ(Number(row[Column(rows, "Verkaufserlös")]), Rounded(SaleProceeds(s), 2));
        EXPECT_EQ(RoundToReal48(Number(row[Column(rows, "Verkaufskurs")])), s.CurrentPrice());
    }
}

}  // namespace
}  // namespace falbrix
