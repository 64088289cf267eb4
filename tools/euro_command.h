// falbrix-cli euro: a portfolio file and the currency file changed to the
// Euro, for old files that no window will open again.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kEuroCommand;

}  // namespace falbrix
