#include "reports/export_rows.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "arithmetic/position_figures.h"
#include "data/file_io.h"
#include "data/real48.h"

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

// A date the record leaves unset is an empty cell, not text a spreadsheet
// cannot read as a date.
std::string DateCell(const std::string& date) {
    return date == "00.00.00" ? std::string() : date;
}

// The fields every record shares, as the user reads them.
void AppendRecordCells(ExportRow& row, const Position& p, const CurrencyTable& currencies,
                       ExportFormat format) {
    const auto money = [format](double v) { return FixedCell(v, 2, format); };
    const auto stored = [format](double v) { return StoredCell(v, format); };
    row.insert(row.end(), {p.Title(),
                           p.Title2(),
                           p.SecurityNo(),
                           p.Bank(),
                           KindWord(p.Kind()),
                           currencies.Code(p.CurrencyIndex()),
                           stored(p.Nominal()),
                           DateCell(p.PurchaseDate()),
                           stored(p.PurchasePrice()),
                           FixedCell(p.PurchaseRate(), 4, format),
                           money(p.PurchaseFees()),
                           money(p.LimitFees()),
                           stored(p.CurrentPrice()),
                           DateCell(p.CurrentDate()),
                           money(p.Income()),
                           stored(p.InterestRate()),
                           DateCell(p.InterestDate()),
                           DateCell(p.MaturityDate()),
                           money(p.AccruedInterest()),
                           stored(p.HighPrice()),
                           DateCell(p.HighDate()),
                           stored(p.LowPrice()),
                           DateCell(p.LowDate()),
                           stored(p.TargetPrice()),
                           stored(p.StopPrice()),
                           money(p.WithholdingTax()),
                           money(p.TaxCredit())});
}

const ExportRow kRecordHeader = {"Titel",
                                 "Titel 2",
                                 "WKN",
                                 "Bank",
                                 "Art",
                                 "Währung",
                                 "Stück/Nominal",
                                 "Kaufdatum",
                                 "Kaufkurs",
                                 "Kaufdevisenkurs",
                                 "Kaufspesen",
                                 "Limitspesen",
                                 "Kurs",
                                 "Kursdatum",
                                 "Erträge",
                                 "Zinssatz",
                                 "Zinstermin",
                                 "Fälligkeit",
                                 "Stückzinsen",
                                 "Höchstkurs",
                                 "Datum Höchstkurs",
                                 "Tiefstkurs",
                                 "Datum Tiefstkurs",
                                 "Kursziel",
                                 "Stoppkurs",
                                 "Quellensteuer",
                                 "Steuergutschrift"};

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

std::string StoredCell(double value, ExportFormat format) {
    // The file keeps 40 bits of mantissa: 256.9 is stored as
    // 256.89999999990687, which nobody typed. The shortest text that the
    // file would store as this same value reads as it was entered.
    if (std::isfinite(value) && RoundToReal48(value) == value) {
        char buffer[64];
        for (int precision = 1; precision <= 17; ++precision) {
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                              std::chars_format::general, precision);
            double back = 0;
            std::from_chars(buffer, result.ptr, back);
            // Written as the shortest form of that decimal, which reads 650
            // and not 6.5e+02.
            if (RoundToReal48(back) == value) return ShortestCell(back, format);
        }
    }
    return ShortestCell(value, format);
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
    header[kCurrentPriceColumn] = "Verkaufskurs";
    header[kCurrentPriceColumn + 1] = "Verkaufsdatum";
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

bool WriteExportFile(const std::string& path, const std::vector<ExportRow>& rows,
                     ExportFormat format) {
    std::ostringstream text;
    WriteExport(text, rows, format);
    const std::string bytes = std::move(text).str();
    return WriteFileAtomically(path,
                               {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace falbrix
