// falbrix-cli import-rates: the euro reference rates of the European Central
// Bank put into the currency file.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kImportRatesCommand;

}  // namespace falbrix
