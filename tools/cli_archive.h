// The price archive a falbrix-cli command uses: `--archive FILE`, else
// "Kursarchiv.db" beside the currency file in use (the one --currencies
// names, else Waehrung.W10 of the current directory). Only the commands
// that read or write history open it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arithmetic/portfolio_history.h"
#include "tools/cli_options.h"

namespace falbrix {

std::string CliArchivePath(const CliOptions& options);

// The history of FILE as the window keeps it: the folder's archive of the
// command, the file's path, and the own archive a sealed FILE carried.
void StartCliHistory(PortfolioHistory& history, const CliOptions& options,
                     std::vector<std::uint8_t> ownArchive);

}  // namespace falbrix
