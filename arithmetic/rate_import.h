// The euro reference rates of data/rates_file.h put into the currency table
// in one step: the rate of every row the file names becomes home units per
// unit of that row's currency.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arithmetic/euro.h"
#include "data/currency_table.h"
#include "data/rates_file.h"

namespace falbrix {

struct RateImportSummary {
    std::string date;  // of the rates, "2026-12-16"
    std::string home;  // the code the rates are computed for
    struct Row {
        int row;
        std::string code;
        double oldRate;
        double newRate;
    };
    std::vector<Row> updated;  // rates from the file
    std::vector<Row> fixed;    // currencies the Euro replaced, at their fixed rate
    std::vector<int> left;     // not in the file, unchanged
};

struct RateImportResult {
    std::optional<RateImportSummary> summary;
    std::string error;  // German, when nothing was changed
};

// Home units per EUR: 1 for EUR, the fixed rate for a currency the Euro
// replaced (DM, ÖS), and for any other home (SFR) its rate in the file, so
// that every rate becomes a cross rate through the Euro. Then each row 1..19:
// EUR gets that figure, a replaced currency it divided by its fixed units
// per EUR, a currency in the file it divided by the file's units per EUR;
// the others keep their rates. Row 0 stays. Nothing changes when the home
// currency has no rate or no row is in the file.
RateImportResult ApplyEuroRates(CurrencyTable& table, const EuroRates& rates,
                                std::string_view homeCode);

// The lines the user reads after an import.
std::string FormatRateImportSummary(const RateImportSummary& summary, const CurrencyTable& table);

}  // namespace falbrix
