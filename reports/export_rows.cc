#include "reports/export_rows.h"

#include <charconv>
#include <cstdio>

#include "arithmetic/position_figures.h"

namespace falbrix {

namespace {

char Separator(ExportFormat format) {
    return format == ExportFormat::German ? ';' : ',';
}

std::string WithDecimalMark(std::string text, ExportFormat format) {
    if (format == ExportFormat::German)
        for (char& c : text)
            if (c == '.') c = ',';
    return text;
}

// The fields every record shares, as the user reads them.
void AppendRecordCells(ExportRow& row, const Position& p, const CurrencyTable& currencies,
                       ExportFormat format) {
    const auto money = [format](double v) { return FixedCell(v, 2, format); };
    const auto exact = [format](double v) { return ShortestCell(v, format); };
    row.insert(row.end(), {p.Title(), p.Title2(), p.SecurityNo(), p.Bank(), KindWord(p.Kind()),
                           currencies.Code(p.CurrencyIndex()), exact(p.Nominal()), p.PurchaseDate(),
                           exact(p.PurchasePrice()), FixedCell(p.PurchaseRate(), 4, format),
                           money(p.PurchaseFees()), money(p.LimitFees()), exact(p.CurrentPrice()),
                           p.CurrentDate(), money(p.Income()), exact(p.InterestRate()),
                           p.InterestDate(), p.MaturityDate(), money(p.AccruedInterest())});
}

const ExportRow kRecordHeader = {"Titel",      "Titel 2",         "WKN",           "Bank",
                                 "Art",        "Währung",         "Stück/Nominal", "Kaufdatum",
                                 "Kaufkurs",   "Kaufdevisenkurs", "Kaufspesen",    "Limitspesen",
                                 "Kurs",       "Kursdatum",       "Erträge",       "Zinssatz",
                                 "Zinstermin", "Fälligkeit",      "Stückzinsen"};

}  // namespace

std::string KindWord(int kind) {
    switch (kind) {
        case kShare:
            return "Aktie";
        case kOption:
            return "Option";
        case kBond:
            return "Anleihe";
        case kZeroCouponBond:
            return "Nullkupon";
        default:
            return std::to_string(kind);
    }
}

std::string FixedCell(double value, int decimals, ExportFormat format) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return WithDecimalMark(std::string(buffer, result.ptr), format);
}

std::string ShortestCell(double value, ExportFormat format) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return WithDecimalMark(std::string(buffer, result.ptr), format);
}

std::vector<ExportRow> PositionRows(const PositionList& positions, const Valuation& valuation,
                                    ExportFormat format) {
    std::vector<ExportRow> rows;
    ExportRow header = kRecordHeader;
    header.insert(header.end(), {"Kaufwert", "Devisenkurs", "Kurswert", "fikt. Verkaufsspesen",
                                 "Verkaufswert", "Stückzinsen heute", "Gewinn", "Gewinn %",
                                 "Änderung Kurs", "Änderung Devisenkurs", "Änderung Stückzinsen",
                                 "Änderung Erträge", "Änderung Gewinn", "Änderung %"});
    rows.push_back(std::move(header));
    PositionList list = positions;
    Position p;
    for (bool more = list.First(p); more; more = list.Next(p)) {
        const PositionFigures f = FiguresOf(p, valuation);
        const auto money = [format](double v) { return FixedCell(v, 2, format); };
        const auto rate = [format](double v) { return FixedCell(v, 4, format); };
        ExportRow row;
        AppendRecordCells(row, p, valuation.Currencies(), format);
        row.insert(row.end(),
                   {money(f.purchaseCost), rate(f.rate), money(f.value), money(f.saleFees),
                    money(f.saleValue), money(f.report.term.accruedInterest), money(f.gain),
                    money(f.gainPercent), ShortestCell(f.change.price, format), rate(f.change.rate),
                    money(f.change.accruedInterest), money(f.change.income), money(f.change.gain),
                    money(f.change.percent)});
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ExportRow> TransactionRows(const TransactionList& transactions,
                                       const CurrencyTable& currencies, ExportFormat format) {
    std::vector<ExportRow> rows;
    ExportRow header = kRecordHeader;
    header[12] = "Verkaufskurs";
    header[13] = "Verkaufsdatum";
    header.insert(header.end(),
                  {"Verkaufsdevisenkurs", "Verkaufsspesen", "Kaufwert", "Verkaufserlös",
                   "Erlös mit Zinsen", "Gewinn", "Gewinn %", "Gewinn % p.a."});
    rows.push_back(std::move(header));
    TransactionList list = transactions;
    Position t;
    for (bool more = list.First(t); more; more = list.Next(t)) {
        const auto money = [format](double v) { return FixedCell(v, 2, format); };
        ExportRow row;
        AppendRecordCells(row, t, currencies, format);
        row.insert(row.end(), {FixedCell(t.CurrentRate(), 4, format), money(t.SaleFees()),
                               money(PurchaseCost(t)), money(SaleProceeds(t)),
                               money(SaleProceedsWithInterest(t)), money(SaleGain(t)),
                               money(SaleGainPercent(t)), money(SaleGainPerYear(t))});
        rows.push_back(std::move(row));
    }
    return rows;
}

void WriteExport(std::ostream& out, const std::vector<ExportRow>& rows, ExportFormat format) {
    const char separator = Separator(format);
    if (format == ExportFormat::German) out << "\xEF\xBB\xBF";
    for (const ExportRow& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out << separator;
            const std::string& cell = row[i];
            if (cell.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) {
                out << cell;
                continue;
            }
            out << '"';
            for (char c : cell) {
                if (c == '"') out << '"';
                out << c;
            }
            out << '"';
        }
        out << "\r\n";
    }
}

}  // namespace falbrix
