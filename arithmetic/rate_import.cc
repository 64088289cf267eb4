/*
 * Recomputes the currency table from euro rates and turns the outcome into German text for the
 * user. The import first finds how many home units one Euro costs, then divides that by each row's
 * own units per Euro. New rates go into a copy, and the caller's table is overwritten only after
 * the last check. The summary keeps bare row numbers for the rows left alone, so the formatter
 * needs the table they were taken from.
 */
#include "arithmetic/rate_import.h"

#include <array>
#include <cctype>
#include <sstream>
#include <utility>

#include "arithmetic/euro.h"
#include "data/real48.h"

namespace falbrix {

RateImportResult ApplyEuroRates(CurrencyTable& table, const EuroRates& rates,
                                std::string_view homeCode) {
    const std::string homeIso = IsoCodeOf(homeCode);
    // The fixed rate is asked before the file, so it wins even where the file lists the same
    // currency; the rows below follow the same order.
    std::optional<double> homePerEuro;
    if (homeIso == kEuroCode) {
        homePerEuro = 1.0;
    } else if (const auto fixed = UnitsPerEuro(homeCode)) {
        homePerEuro = fixed;
    } else if (const auto found = rates.perEuro.find(homeIso); found != rates.perEuro.end()) {
        homePerEuro = found->second;
    }
    if (!homePerEuro)
        return {std::nullopt, "Die Datei enthält keinen Kurs der Heimatwährung " +
                                  std::string(homeCode) + "; nichts wurde geändert."};

    RateImportSummary summary{rates.date, std::string(homeCode), {}, {}, {}};
    CurrencyTable result = table;
    std::string outOfRange;
    // A quotient no stored real holds would become 0 or the largest rate.
    auto set = [&](int row, double rate, std::vector<RateImportSummary::Row>& list) {
        // Only the first such code is kept for the message. The loop still runs to its end, and
        // the import is refused after it.
        if (!Real48HoldsPositive(rate)) {
            if (outOfRange.empty()) outOfRange = table.Code(row);
            return;
        }
        const double old = table.Rate(row);
        result.SetRate(row, rate);
        // The new rate is read back from the copy, so the report shows what was stored and not the
        // raw quotient.
        list.push_back({row, table.Code(row), old, result.Rate(row)});
    };
    for (int row = 1; row < kCurrencyRows; ++row) {
        const std::string code = table.Code(row);
        // With a home at 0.95 per Euro and 1.25 in the file for this row, the rate is 0.95 / 1.25
        // = 0.76 home units. The home currency's own row comes out as 1.
        const std::string iso = IsoCodeOf(code);
        if (iso == kEuroCode) {
            set(row, *homePerEuro, summary.updated);
        } else if (const auto fixed = UnitsPerEuro(code)) {
            set(row, *homePerEuro / *fixed, summary.fixed);
        } else if (const auto found = rates.perEuro.find(iso);
                   !iso.empty() && found != rates.perEuro.end()) {
            set(row, *homePerEuro / found->second, summary.updated);
        } else {
            summary.left.push_back(row);
        }
    }
    if (!outOfRange.empty())
        return {std::nullopt, outOfRange +
                                  ": Kurs außerhalb des darstellbaren Bereichs; nichts wurde "
                                  "geändert."};
    // Fixed rates do not come from the file, so a table with nothing else to set is refused too.
    // An EUR row counts as updated.
    if (summary.updated.empty())
        return {std::nullopt,
                "Keine Währung der Tabelle steht in der Datei; nichts wurde geändert."};
    table = result;
    return {std::move(summary), {}};
}

std::string FormatRateImportSummary(const RateImportSummary& s, const CurrencyTable& table) {
    std::ostringstream out;
    // Turns YYYY-MM-DD into DD.MM.YYYY; a text of any other length is shown as it is.
    const std::string date = s.date.size() == 10 ? s.date.substr(8, 2) + "." + s.date.substr(5, 2) +
                                                       "." + s.date.substr(0, 4)
                                                 : s.date;
    out << "Kurse der Europäischen Zentralbank vom " << date << " in " << s.home << "\n";
    out << "Aktualisiert (" << s.updated.size() << "):\n";
    for (const auto& r : s.updated)
        out << "  " << r.code << ": " << EuroRateText(r.oldRate) << " -> "
            << EuroRateText(r.newRate) << "\n";
    if (!s.fixed.empty()) {
        out << "Fester Kurs zum Euro (" << s.fixed.size() << "):\n";
        for (const auto& r : s.fixed)
            out << "  " << r.code << ": " << EuroRateText(r.newRate) << "\n";
    }
    // The free rows a table starts with ("NN") are no currency to tell of.
    std::vector<std::string> left;
    // Filtered before the count is printed, so that the number matches the codes listed after it.
    for (const int row : s.left)
        if (table.Code(row) != kUnusedCurrencyCode) left.push_back(table.Code(row));
    out << "Unverändert, nicht in der Datei (" << left.size() << "):";
    for (std::size_t i = 0; i < left.size(); ++i) out << (i ? ", " : " ") << left[i];
    out << "\n";
    return out.str();
}

}  // namespace falbrix
