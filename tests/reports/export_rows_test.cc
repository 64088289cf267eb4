// The export read back with libcsv and compared with FiguresOf at the
// written precision, in both formats.
#include "reports/export_rows.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <charconv>
#include <set>
#include <sstream>

#include "arithmetic/position_figures.h"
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

TEST(ExportRows, PositionsReadBackAsFiguresOf) {
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content = testing::SmallPortfolio(currencies);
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
            EXPECT_EQ(row[0], p.Title());
            kinds.insert(row[4]);
            EXPECT_EQ(row[5], currencies.Code(p.CurrencyIndex()));
            EXPECT_EQ(Number(row[6]), p.Nominal());
            EXPECT_EQ(Number(row[8]), p.PurchasePrice());
            const struct {
                std::size_t column;
                double figure;
                int decimals;
            } checks[] = {{19, f.purchaseCost, 2},  {20, f.rate, 4},
                          {21, f.value, 2},         {22, f.saleFees, 2},
                          {23, f.saleValue, 2},     {24, f.report.term.accruedInterest, 2},
                          {25, f.gain, 2},          {26, f.gainPercent, 2},
                          {28, f.change.rate, 4},   {29, f.change.accruedInterest, 2},
                          {30, f.change.income, 2}, {31, f.change.gain, 2},
                          {32, f.change.percent, 2}};
            for (const auto& c : checks) {
                SCOPED_TRACE(t.rows[0][c.column]);
                EXPECT_EQ(Number(row[c.column]), Rounded(c.figure, c.decimals));
            }
            EXPECT_EQ(Number(row[27]), f.change.price);
        }
        EXPECT_TRUE(kinds.contains("Aktie") && kinds.contains("Anleihe") &&
                    kinds.contains("Nullkupon"));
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
    const auto rows =
        TransactionRows(content.transactions, currencies, ExportFormat::International);
    ASSERT_GE(rows.size(), 2u);
    TransactionList list = content.transactions;
    Position s;
    std::size_t i = 1;
    for (bool more = list.First(s); more; more = list.Next(s), ++i) {
        SCOPED_TRACE(s.Title());
        EXPECT_EQ(Number(rows[i][24]), Rounded(SaleGain(s), 2));
        EXPECT_EQ(Number(rows[i][22]), Rounded(SaleProceeds(s), 2));
    }
}

}  // namespace
}  // namespace falbrix
