// The falbrix-cli commands that print what the report screens show: the
// lines of the transactions view and of the single-position analysis.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kTransactionsCommand;
extern const CliCommand kAnalysisCommand;

}  // namespace falbrix
