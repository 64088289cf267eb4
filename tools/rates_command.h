// falbrix-cli import-rates: the euro reference rates of the European Central
// Bank put into the currency file.
#pragma once

#include <optional>
#include <string>

#include "data/currency_table.h"
#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kImportRatesCommand;

// The table the rates go into (of --currencies, else of the current
// directory, else the built-in one) and the home currency they are for: the
// trade currency of --portfolio, which must be the table's row 0, else the
// currency of row 0. The message of a failure, or nullopt.
std::optional<std::string> CliRatesTable(const CliOptions& options, CurrencyTable& table,
                                         std::string& home);

}  // namespace falbrix
