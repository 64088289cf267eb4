// falbrix-cli import-prices: a bank's or price portal's price list booked
// into a portfolio, as the price walk books typed prices.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kImportPricesCommand;

}  // namespace falbrix
