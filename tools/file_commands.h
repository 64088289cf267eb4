// The falbrix-cli commands on a file as it lies: write a new portfolio, test
// that one reads, show any Falbrix file as JSON.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kNewCommand;
extern const CliCommand kCheckCommand;
extern const CliCommand kDumpCommand;

}  // namespace falbrix
