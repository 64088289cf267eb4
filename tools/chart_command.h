// falbrix-cli chart: the data of a chart of the GRAFIK window, or its picture.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kChartCommand;

}  // namespace falbrix
