// The export read back with libcsv and with the price import's reader, and
// compared with FiguresOf at the written precision, in both formats.
#include "reports/export_rows.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

#include "arithmetic/bookings.h"
#include "arithmetic/position_figures.h"
#include "arithmetic/price_import.h"
#include "data/price_file.h"
#include "data/real48.h"
#include "small_portfolio.h"

namespace falbrix {
namespace {

struct Table {
    std::vector<std::vector<std::string>> rows{{}};
};

void OnField(void* s, size_t n, void* data) {
    static_cast<Table*>(data)->rows.back().emplace_back(static_cast<const char*>(s), n);
}
void OnRow(int, void* data) {
    static_cast<Table*>(data)->rows.emplace_back();
}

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

double Number(std::string cell) {
    for (char& c : cell)
        if (c == ',') c = '.';
    double v = 0;
    const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), v);
    EXPECT_EQ(r.ptr, cell.data() + cell.size()) << cell;
    return v;
}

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
    testing::BuySmall(content, currencies,
                      {.title = "Call Daimler", .kind = kOption, .nominal = 500, .price = 3.17},
                      "Optionsschein", "710000", 0);
    return content;
}

TEST(ExportRows, PositionsReadBackAsFiguresOf) {
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content = EveryKind(currencies);
    const Valuation valuation(currencies, content.portfolio.header);
    for (const ExportFormat format : {ExportFormat::German, ExportFormat::International}) {
        SCOPED_TRACE(format == ExportFormat::German ? "de" : "intl");
        std::ostringstream out;
        WriteExport(out, PositionRows(content.portfolio.positions, valuation, format), format);
        std::string text = out.str();
        const std::string bom = "\xEF\xBB\xBF";
        ASSERT_EQ(text.starts_with(bom), format == ExportFormat::German);
        if (format == ExportFormat::German) text.erase(0, 3);
        const Table t = Read(text, format == ExportFormat::German ? ';' : ',');
        ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(content.portfolio.positions.Count()) + 1);
        EXPECT_EQ(t.rows[0][0], "Titel");
        PositionList list = content.portfolio.positions;
        Position p;
        std::set<std::string> kinds;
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
            } fields[] = {{"Stück/Nominal", p.Nominal()}, {"Kaufkurs", p.PurchasePrice()},
                          {"Kurs", p.CurrentPrice()},     {"Höchstkurs", p.HighPrice()},
                          {"Tiefstkurs", p.LowPrice()},   {"Kursziel", p.TargetPrice()},
                          {"Stoppkurs", p.StopPrice()},   {"Zinssatz", p.InterestRate()}};
            for (const auto& c : fields) {
                SCOPED_TRACE(c.column);
                EXPECT_EQ(RoundToReal48(Number(row[Column(t, c.column)])), c.stored);
            }
            EXPECT_EQ(row[Column(t, "Datum Höchstkurs")], p.HighDate());
            EXPECT_EQ(row[Column(t, "Zinstermin")].empty(), p.Kind() < kBond);
            const struct {
                const char* column;
                double figure;
                int decimals;
            } checks[] = {{"Kaufwert", f.purchaseCost, 2},
                          {"Devisenkurs", f.rate, 4},
                          {"Kurswert", f.value, 2},
                          {"fikt. Verkaufsspesen", f.saleFees, 2},
                          {"Verkaufswert", f.saleValue, 2},
                          {"Stückzinsen heute", f.report.term.accruedInterest, 2},
                          {"Gewinn", f.gain, 2},
                          {"Gewinn %", f.gainPercent, 2},
                          {"Änderung Devisenkurs", f.change.rate, 4},
                          {"Änderung Stückzinsen", f.change.accruedInterest, 2},
                          {"Änderung Erträge", f.change.income, 2},
                          {"Änderung Gewinn", f.change.gain, 2},
                          {"Änderung %", f.change.percent, 2},
                          {"Kaufspesen", p.PurchaseFees(), 2},
                          {"Quellensteuer", p.WithholdingTax(), 2}};
            for (const auto& c : checks) {
                SCOPED_TRACE(c.column);
                EXPECT_EQ(Number(row[Column(t, c.column)]), Rounded(c.figure, c.decimals));
            }
            EXPECT_EQ(Number(row[Column(t, "Änderung Kurs")]), f.change.price);
        }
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
        const PriceFile file = ParsePriceFile(out.str());
        ASSERT_EQ(file.error, PriceFileError::kNone);
        EXPECT_EQ(file.germanNumbers, format == ExportFormat::German);
        const std::vector<PriceRow> rows = PriceRows(file);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(content.portfolio.positions.Count()));
        PortfolioFileContent again = content;
        const PriceImportSummary summary = ImportPrices(file, again, currencies);
        EXPECT_EQ(summary.positionsPriced, content.portfolio.positions.Count());
        for (int i = 0; i < content.portfolio.positions.Count(); ++i) {
            SCOPED_TRACE(content.portfolio.positions.At(i).Title());
            Position typed = content.portfolio.positions.At(i);
            EXPECT_EQ(RoundToReal48(rows[static_cast<std::size_t>(i)].price), typed.CurrentPrice());
            BookNewPrice(typed, typed.CurrentPrice(), content.portfolio.header,
                         typed.CurrentDate());
            EXPECT_TRUE(again.portfolio.positions.At(i) == typed);
        }
    }
}

TEST(ExportRows, QuotesByRfc4180) {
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
    ASSERT_GE(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0][kCurrentPriceColumn], "Verkaufskurs");
    TransactionList list = content.transactions;
    Position s;
    std::size_t i = 1;
    for (bool more = list.First(s); more; more = list.Next(s), ++i) {
        SCOPED_TRACE(s.Title());
        const auto& row = rows.rows[i];
        EXPECT_EQ(Number(row[Column(rows, "Gewinn")]), Rounded(SaleGain(s), 2));
        EXPECT_EQ(Number(row[Column(rows, "Verkaufserlös")]), Rounded(SaleProceeds(s), 2));
        EXPECT_EQ(RoundToReal48(Number(row[Column(rows, "Verkaufskurs")])), s.CurrentPrice());
    }
}

}  // namespace
}  // namespace falbrix
