// The falbrix-cli commands that show a portfolio as the program does: its
// list views, balance, sums and transaction balance, and the year-end.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kListCommand;
extern const CliCommand kBalanceCommand;
extern const CliCommand kSumsCommand;
extern const CliCommand kTransactionsBalanceCommand;
extern const CliCommand kYearEndCommand;

}  // namespace falbrix
