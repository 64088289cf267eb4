#include "arithmetic/price_import.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

#include "arithmetic/bookings.h"
#include "arithmetic/euro.h"
#include "data/dates.h"
#include "data/real48.h"

namespace falbrix {

namespace {

// The ISO code of a currency as the currency table or a file names it; a
// code no table knows stays as written, so that the row is reported.
std::string IsoCode(std::string_view code) {
    const std::string iso = IsoCodeOf(code);
    return iso.empty() ? NormalCode(code) : iso;
}

// Home units per unit of `iso`: its row of the table; the Euro in a
// portfolio of a currency it replaced, and such a currency in a Euro table,
// at the fixed rate.
std::optional<double> HomeUnitsPer(const std::string& iso, const CurrencyTable& table) {
    std::optional<double> euroRow;
    for (int row = 0; row < kCurrencyRows; ++row) {
        const std::string code = IsoCode(table.Code(row));
        const double rate = table.Rate(row);
        if (!(rate > 0)) continue;
        if (code == iso) return rate;
        if (code == "EUR" && !euroRow) euroRow = rate;
    }
    if (iso == "EUR") {
        if (const auto units = UnitsPerEuro(table.Code(0)); units && table.Rate(0) > 0)
            return *units * table.Rate(0);
    } else if (const auto units = UnitsPerEuro(iso); units && euroRow) {
        return *euroRow / *units;
    }
    return std::nullopt;
}

// The WKN a row names, or the outcome that says why it names none.
std::optional<std::string> WknOf(const PriceRow& row, RowOutcome& outcome, std::string& shown) {
    std::string id = NormalCode(row.wkn);
    const bool looksIsin = id.size() == 12 && std::isalpha(static_cast<unsigned char>(id[0])) &&
                           std::isalpha(static_cast<unsigned char>(id[1]));
    if (!id.empty() && !looksIsin) {
        shown = id;
        return id;
    }
    if (id.empty()) id = NormalCode(row.isin);
    shown = id;
    if (!IsinCheckDigitValid(id)) {
        outcome = RowOutcome::kIsinCheckDigit;
        return std::nullopt;
    }
    if (id.compare(0, 5, "DE000") != 0) {
        outcome = RowOutcome::kIsinWithoutWkn;
        return std::nullopt;
    }
    return id.substr(5, 6);
}

struct Pending {
    const PriceRow* row;
    std::string wkn;
    std::vector<std::pair<int, double>> prices;  // position index, price in its currency
};

}  // namespace

bool IsinCheckDigitValid(const std::string& isin) {
    if (isin.size() != 12 || !std::isdigit(static_cast<unsigned char>(isin[11]))) return false;
    std::string digits;
    for (std::size_t i = 0; i < 11; ++i) {
        const auto ch = static_cast<unsigned char>(isin[i]);
        if (std::isdigit(ch) && i >= 2)
            digits += static_cast<char>(ch);
        else if (std::isupper(ch))
            digits += std::to_string(ch - 'A' + 10);
        else
            return false;
    }
    digits += isin[11];
    int sum = 0;
    bool twice = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (twice && (d *= 2) > 9) d -= 9;
        sum += d;
        twice = !twice;
    }
    return sum % 10 == 0;
}

PriceImportSummary ImportPrices(const PriceFile& file, PortfolioFileContent& content,
                                const CurrencyTable& currencies) {
    PriceImportSummary summary;
    summary.fileError = file.error;
    if (file.error != PriceFileError::kNone) {
        summary.columnsFound = file.columnsFound;
        return summary;
    }
    PositionList& positions = content.portfolio.positions;
    std::unordered_map<std::string, std::vector<int>> byWkn;
    for (int i = 0; i < positions.Count(); ++i)
        byWkn[NormalCode(positions.At(i).SecurityNo())].push_back(i);

    const std::string trade = content.portfolio.header.TradeCurrency();
    const std::string homeIso = IsoCode(trade.empty() ? currencies.Code(0) : trade);
    std::vector<Pending> pending;
    std::unordered_map<std::string, std::size_t> latest;  // WKN -> index into pending
    auto note = [&](const PriceRow& row, RowOutcome outcome, std::string id, std::string detail) {
        summary.notes.push_back({row.line, outcome, std::move(id), std::move(detail)});
    };
    for (const PriceRow& row : file.rows) {
        std::string shown = NormalCode(row.wkn.empty() ? row.isin : row.wkn);
        switch (row.problem) {
            case RowProblem::kPriceMissing:
                note(row, RowOutcome::kPriceMissing, shown, "");
                continue;
            case RowProblem::kPriceUnreadable:
                note(row, RowOutcome::kPriceUnreadable, shown, row.priceText);
                continue;
            case RowProblem::kDateUnreadable:
                note(row, RowOutcome::kDateUnreadable, shown, "");
                continue;
            case RowProblem::kNone:
                break;
        }
        RowOutcome outcome{};
        const std::optional<std::string> wkn = WknOf(row, outcome, shown);
        if (!wkn) {
            note(row, outcome, shown, "");
            continue;
        }
        const auto held = byWkn.find(*wkn);
        if (held == byWkn.end()) {
            note(row, RowOutcome::kNoPosition, *wkn, "");
            continue;
        }
        Pending p{&row, *wkn, {}};
        const std::string rowIso = row.currency.empty() ? std::string() : IsoCode(row.currency);
        std::optional<RowOutcome> refused;
        bool converted = false;
        for (int index : held->second) {
            const Position& r = positions.At(index);
            const int currencyRow = CurrencyTable::ValidRow(r.CurrencyIndex());
            // A home position is in the portfolio's currency, whatever the
            // shared table's row 0 says.
            const std::string positionIso =
                currencyRow == 0 ? homeIso : IsoCode(currencies.Code(currencyRow));
            double price = row.price;
            if (!rowIso.empty() && rowIso != positionIso) {
                const std::optional<double> from = HomeUnitsPer(rowIso, currencies);
                const double to = currencyRow == 0
                                      ? HomeUnitsPer(positionIso, currencies).value_or(0.0)
                                      : currencies.Rate(currencyRow);
                if (!from || !(to > 0)) {
                    refused = RowOutcome::kCurrencyUnknown;
                    break;
                }
                price = price * *from / to;
                converted = true;
            }
            if (!(price > 0))
                refused = RowOutcome::kPriceNotPositive;
            else if (!(price <= kReal48Max))
                refused = RowOutcome::kPriceTooLarge;
            if (refused) break;
            p.prices.emplace_back(index, price);
        }
        if (refused) {
            note(row, *refused, *wkn,
                 *refused == RowOutcome::kCurrencyUnknown ? row.currency : row.priceText);
            continue;
        }
        if (converted) note(row, RowOutcome::kConverted, *wkn, row.currency);
        const auto [at, first] = latest.try_emplace(*wkn, pending.size());
        if (!first) {
            const PriceRow& earlier = *pending[at->second].row;
            note(earlier, RowOutcome::kOverridden, *wkn, std::to_string(row.line));
            pending[at->second].prices.clear();
            at->second = pending.size();
        }
        pending.push_back(std::move(p));
    }

    // Only now is anything booked.
    const std::string today = TodayText();
    for (const Pending& p : pending) {
        for (const auto& [index, price] : p.prices) {
            BookNewPrice(positions.MutableAt(index), price, content.portfolio.header,
                         p.row->date.empty() ? today : p.row->date);
            ++summary.positionsPriced;
        }
    }
    std::stable_sort(summary.notes.begin(), summary.notes.end(),
                     [](const RowNote& a, const RowNote& b) { return a.line < b.line; });
    return summary;
}

std::vector<std::string> PriceImportText(const PriceImportSummary& summary, int maxNotes) {
    std::vector<std::string> lines;
    switch (summary.fileError) {
        case PriceFileError::kNone:
            break;
        case PriceFileError::kUnreadable:
            return {"Die Datei kann nicht gelesen werden. Es wurde nichts gebucht."};
        case PriceFileError::kTooLarge:
            return {
                "Die Datei ist zu groß für eine Kursliste (mehr als 64 MB). Es wurde nichts "
                "gebucht."};
        case PriceFileError::kEmpty:
            return {"Die Datei ist leer. Es wurde nichts gebucht."};
        case PriceFileError::kBinary:
            return {"Die Datei ist keine Textdatei. Es wurde nichts gebucht."};
        case PriceFileError::kNoColumns: {
            std::string found;
            for (const std::string& c : summary.columnsFound)
                found += (found.empty() ? "" : ", ") + ("\"" + c + "\"");
            return {
                "Die Datei hat keine Spalte für die WKN (WKN oder ISIN) und den Kurs. "
                "Gefundene Spalten: " +
                (found.empty() ? std::string("keine") : found) + ". Es wurde nichts gebucht."};
        }
    }
    lines.push_back(summary.positionsPriced == 1 ? std::string("1 Position hat einen neuen Kurs.")
                                                 : std::to_string(summary.positionsPriced) +
                                                       " Positionen haben einen neuen Kurs.");
    int shown = 0;
    for (const RowNote& n : summary.notes) {
        if (shown == maxNotes) {
            lines.push_back("… und " + std::to_string(summary.notes.size() - shown) +
                            " weitere Zeilen");
            break;
        }
        ++shown;
        std::string text = "Zeile " + std::to_string(n.line) + ": ";
        switch (n.outcome) {
            case RowOutcome::kPriceMissing:
                text += "Kurs fehlt";
                break;
            case RowOutcome::kPriceUnreadable:
                text += "Kurs \"" + n.detail + "\" nicht lesbar";
                break;
            case RowOutcome::kDateUnreadable:
                text += "Datum nicht lesbar";
                break;
            case RowOutcome::kIsinCheckDigit:
                text += "ISIN " + n.identifier + " ungültig (Prüfziffer)";
                break;
            case RowOutcome::kIsinWithoutWkn:
                text += "ISIN " + n.identifier + " enthält keine deutsche WKN";
                break;
            case RowOutcome::kNoPosition:
                text += "keine Position mit WKN " + n.identifier;
                break;
            case RowOutcome::kCurrencyUnknown:
                text += "Währung \"" + n.detail + "\" unbekannt";
                break;
            case RowOutcome::kPriceNotPositive:
                text += "Kurs nicht über 0";
                break;
            case RowOutcome::kPriceTooLarge:
                text += "Kurs zu groß";
                break;
            case RowOutcome::kOverridden:
                text += "WKN " + n.identifier + " noch einmal in Zeile " + n.detail +
                        ", der spätere Kurs gilt";
                break;
            case RowOutcome::kConverted:
                text += "Kurs für WKN " + n.identifier + " aus " + n.detail + " umgerechnet";
                break;
        }
        lines.push_back(std::move(text));
    }
    return lines;
}

}  // namespace falbrix
