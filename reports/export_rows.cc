/*
 * Turns positions and transactions into rows of text cells and writes them as delimited text.
 * PositionRows and TransactionRows each put a header row first, then one row per record: the
 * shared record cells, followed by their own computed figures. The cell functions already apply
 * the decimal mark of the chosen format, so WriteExport only separates, quotes and ends lines. The
 * same format must therefore be passed when the rows are built and when they are written.
 */
#include "reports/export_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "arithmetic/position_figures.h"
#include "data/file_io.h"
#include "data/real48.h"

namespace falbrix {

namespace {

// The German form uses the comma as decimal mark, so its cells are parted by semicolons; "1,5"
// then needs no quotes.
char Separator(ExportFormat format) {
    return format == ExportFormat::German ? ';' : ',';
}

// Replaces every point, so it is meant for a single number without digit grouping, as
// std::to_chars writes it; dates and texts must not pass through it.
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

// The cells of one format, by what a figure is.
struct Cells {
    ExportFormat format;
    std::string money(double v) const { return FixedCell(v, kAmountDecimals, format); }
    std::string percent(double v) const { return FixedCell(v, kPercentDecimals, format); }
    std::string stored(double v) const { return StoredCell(v, format); }
};

// The fields every record shares, as the user reads them.
void AppendRecordCells(ExportRow& row, const Position& p, const CurrencyTable& currencies,
                       ExportFormat format) {
    const Cells c{format};
    // The order must match kRecordHeader cell for cell; nothing checks it, and a field added in
    // one place alone would shift all later columns under wrong headings. Amounts get fixed
    // decimals, while prices, rates and the nominal value keep the digits they were entered with.
    row.insert(row.end(),
               {TextCell(p.Title()),          TextCell(p.Title2()),
                TextCell(p.SecurityNo()),     TextCell(p.Bank()),
                KindWord(p.Kind()),           TextCell(currencies.Code(p.CurrencyIndex())),
                c.stored(p.Nominal()),        DateCell(p.PurchaseDate()),
                c.stored(p.PurchasePrice()),  c.stored(p.PurchaseRate()),
                c.money(p.PurchaseFees()),    c.money(p.LimitFees()),
                c.stored(p.CurrentPrice()),   DateCell(p.CurrentDate()),
                c.money(p.Income()),          c.stored(p.InterestRate()),
                DateCell(p.InterestDate()),   DateCell(p.MaturityDate()),
                c.money(p.AccruedInterest()), c.stored(p.HighPrice()),
                DateCell(p.HighDate()),       c.stored(p.LowPrice()),
                DateCell(p.LowDate()),        c.stored(p.TargetPrice()),
                c.stored(p.StopPrice()),      c.money(p.WithholdingTax()),
                c.money(p.TaxCredit())});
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

// A kind outside these four is shown as its number, so the cell is never empty.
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

// For free text only. Numbers bypass it, so a loss of "-75.00" stays a number, while a title
// "-Rest" becomes "'-Rest".
std::string TextCell(std::string text) {
    // What a spreadsheet would take for the start of a formula; the
    // apostrophe makes it show the text as it is.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    return text;
}

namespace {

// The decimals of StoredCell's text: "1.6135" 4, "1e-07" 7, "650" 0.
int StoredDecimals(double value) {
    // The international form is used whatever the export's format, because the search below looks
    // for a point.
    const std::string text = StoredCell(value, ExportFormat::International);
    // Without an exponent find gives npos, which min turns into the text's length: "1.6135" has e
    // = 6 and point = 1, which makes 4 decimals.
    const std::size_t e = std::min(text.find('e'), text.size());
    const std::size_t point = text.find('.');
    const int mantissa = point < e ? static_cast<int>(e - point - 1) : 0;
    int exponent = 0;
    // std::from_chars does not accept a leading plus sign, so "e+20" is read from behind it; a
    // minus sign is left for it to read.
    if (e < text.size())
        std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(),
                        exponent);
    // A negative exponent adds decimals: "1.5e-07" has 1 in the mantissa and 7 from the exponent,
    // together 8. A large positive one would go below zero and is held at 0.
    return std::max(0, mantissa - exponent);
}

}  // namespace

std::string RateChangeCell(double rate, double refRate, ExportFormat format) {
    // Both rates are exact at the decimals of their stored texts, and so is
    // their difference; at more decimals it would show binary noise.
    constexpr int kMostDecimals = 15;
    // The rate with more decimals decides: 1.6135 against 1.6 gives 4, and the change reads
    // 0.0135.
    const int decimals =
        std::min(kMostDecimals, std::max(StoredDecimals(rate), StoredDecimals(refRate)));
    const double change = rate - refRate;
    // The comparison also holds for negative zero, which would otherwise be printed with a minus
    // sign.
    return FixedCell(change == 0 ? 0.0 : change, decimals, format);
}

// Always writes the given number of decimals, without digit grouping and independent of the
// locale: 1234.5 with 2 decimals is "1234.50", in the German format "1234,50".
std::string FixedCell(double value, int decimals, ExportFormat format) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return WithDecimalMark(std::string(buffer, result.ptr), format);
}

// For values that come straight from a record. A value that is not finite or does not survive
// rounding to the file's format was not stored as it stands, and is written in its shortest exact
// form instead.
std::string StoredCell(double value, ExportFormat format) {
    // The file keeps 40 bits of mantissa: 256.9 is stored as
    // 256.89999999990687, which nobody typed. The shortest text that the
    // file would store as this same value reads as it was entered.
    if (std::isfinite(value) && RoundToReal48(value) == value) {
        char buffer[64];
        // Tries more digits until one decimal rounds to the stored value. For 256.89999999990687
        // the tries are 300, 260, 257 and 256.9, and the last one matches. 17 digits reproduce any
        // double, so the loop finds a match at the latest there.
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

// Without a precision std::to_chars gives the fewest digits that read back as the same double, and
// takes the exponent form where that is shorter, as in "1e-07". StoredDecimals depends on both
// forms.
std::string ShortestCell(double value, ExportFormat format) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return WithDecimalMark(std::string(buffer, result.ptr), format);
}

// An empty list still gives the header row.
std::vector<ExportRow> PositionRows(const PositionList& positions, const Valuation& valuation,
                                    ExportFormat format) {
    std::vector<ExportRow> rows;
    ExportRow header = kRecordHeader;
    // These 14 names and the 14 cells appended to each row below must stay in the same order.
    header.insert(header.end(), {"Kaufwert", "Devisenkurs", "Kurswert", "fikt. Verkaufsspesen",
                                 "Verkaufswert", "Stückzinsen heute", "Gewinn", "Gewinn %",
                                 "Änderung Kurs", "Änderung Devisenkurs", "Änderung Stückzinsen",
                                 "Änderung Erträge", "Änderung Gewinn", "Änderung %"});
    rows.push_back(std::move(header));
    // First and Next walk a copy, as the caller's list is const.
    PositionList list = positions;
    Position p;
    for (bool more = list.First(p); more; more = list.Next(p)) {
        const PositionFigures f = FiguresOf(p, valuation);
        const Cells c{format};
        ExportRow row;
        AppendRecordCells(row, p, valuation.Currencies(), format);
        // The exchange rate is written as stored, and its change goes through RateChangeCell, so
        // both show the digits of the rates rather than a fixed number of decimals.
        row.insert(
            row.end(),
            {c.money(f.purchaseCost), c.stored(f.rate), c.money(f.value), c.money(f.saleFees),
             c.money(f.saleValue), c.money(f.report.term.accruedInterest), c.money(f.gain),
             c.percent(f.gainPercent), FixedCell(f.change.price, kComputedPriceDecimals, format),
             RateChangeCell(f.rate, p.RefRate(), format), c.money(f.change.accruedInterest),
             c.money(f.change.income), c.money(f.change.gain), c.percent(f.change.percent)});
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ExportRow> TransactionRows(const TransactionList& transactions,
                                       const CurrencyTable& currencies, ExportFormat format) {
    std::vector<ExportRow> rows;
    ExportRow header = kRecordHeader;
    // For a transaction the current price and date are those of the sale, so AppendRecordCells
    // fills the two cells unchanged and just their headings differ. This needs kCurrentPriceColumn
    // to be the index of "Kurs" in kRecordHeader, with "Kursdatum" right behind it.
    header[kCurrentPriceColumn] = "Verkaufskurs";
    header[kCurrentPriceColumn + 1] = "Verkaufsdatum";
    header.insert(header.end(),
                  {"Verkaufsdevisenkurs", "Verkaufsspesen", "Kaufwert", "Verkaufserlös",
                   "Erlös mit Zinsen", "Gewinn", "Gewinn %", "Gewinn % p.a."});
    rows.push_back(std::move(header));
    TransactionList list = transactions;
    Position t;
    for (bool more = list.First(t); more; more = list.Next(t)) {
        const Cells c{format};
        ExportRow row;
        AppendRecordCells(row, t, currencies, format);
        // In the order of the eight names added to the header above.
        row.insert(row.end(), {c.stored(t.CurrentRate()), c.money(t.SaleFees()),
                               c.money(PurchaseCost(t)), c.money(SaleProceeds(t)),
                               c.money(SaleProceedsWithInterest(t)), c.money(SaleGain(t)),
                               c.percent(SaleGainPercent(t)), c.percent(SaleGainPerYear(t))});
        rows.push_back(std::move(row));
    }
    return rows;
}

void WriteExport(std::ostream& out, const std::vector<ExportRow>& rows, ExportFormat format) {
    const char separator = Separator(format);
    // The UTF-8 byte order mark, by which spreadsheets recognise the encoding; without it umlauts
    // in headings such as "Währung" may be misread.
    if (format == ExportFormat::German) out << "\xEF\xBB\xBF";
    for (const ExportRow& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out << separator;
            const std::string& cell = row[i];
            // Quotes are written just where a cell holds the separator, a quote or a line break. A
            // title "A, B" is therefore quoted in the international format and left bare in the
            // German one.
            if (cell.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) {
                out << cell;
                continue;
            }
            out << '"';
            for (char c : cell) {
                // A quote inside a quoted cell is doubled, so that it does not end the cell: 5"
                // Rohr becomes "5"" Rohr".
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
    // The whole text is built in memory first, so the file is written in a single step and its
    // line ends reach it unchanged. The result is false when that write fails.
    std::ostringstream text;
    WriteExport(text, rows, format);
    // Kept in a named string because the call below receives only a pointer into it and its
    // length.
    const std::string bytes = std::move(text).str();
    return WriteFileAtomically(path,
                               {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace falbrix
