// falbrix-cli report: the lines of a printed report, or its PDF.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kReportCommand;

}  // namespace falbrix
