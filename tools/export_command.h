// falbrix-cli export: the positions or sold records as a CSV table.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kExportCommand;

}  // namespace falbrix
