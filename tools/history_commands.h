// The falbrix-cli commands on the price archive: the returns of a
// portfolio over a period, and the archived prices of one security.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kPerformanceCommand;
extern const CliCommand kHistoryCommand;

}  // namespace falbrix
