// falbrix-cli seal and unseal: a portfolio file into the sealed form of a
// protected portfolio and back, for scripts and backups.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kSealCommand;
extern const CliCommand kUnsealCommand;

}  // namespace falbrix
