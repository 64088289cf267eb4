// The falbrix-cli commands that fetch over the internet: the ECB's rates
// into the currency file and the archive, and the prices of the held
// securities from the price sources into FILE and the archive.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kUpdateRatesCommand;
extern const CliCommand kUpdatePricesCommand;

}  // namespace falbrix
