// The price archive a falbrix-cli command uses: `--archive FILE`, else
// "Kursarchiv.db" beside the currency file in use (the one --currencies
// names, else Waehrung.W10 of the current directory). Only the commands
// that read or write history open it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arithmetic/portfolio_history.h"
#include "arithmetic/sealed_file.h"
#include "tools/cli_options.h"

namespace falbrix {

std::string CliArchivePath(const CliOptions& options);

// The history of FILE as the window keeps it: the folder's archive of the
// command, the file's path, and the own archive a sealed FILE carried (an
// own archive that cannot be read is named on stderr, and kept).
void StartCliHistory(PortfolioHistory& history, const CliOptions& options,
                     std::vector<std::uint8_t> ownArchive);

// FILE loaded as LoadForCli loads it, its history started. An error
// message, or nullopt.
std::optional<std::string> LoadWithHistory(const CliOptions& options, CurrencyTable& currencies,
                                           PortfolioFileContent& content, PortfolioHistory& history,
                                           SessionKey* keep = nullptr,
                                           CliTable use = CliTable::kForThePortfolio);

// Where a command that books prices into FILE archives their rows: the
// archive of its history, with `reason` why it could not be opened. A
// sealed FILE's own archive lives only in its file, so without `saving`
// (--save) none is used, and stderr says so: its rows would be counted as
// archived and then thrown away.
PriceArchiving CliPriceArchiving(PortfolioHistory& history, const CliOptions& options,
                                 const PortfolioHeader& header, PriceOrigin origin, bool saving,
                                 std::string& reason);

// A command's save of the portfolio to `out` (SavePortfolio) with its
// history: a sealed one's own archive in the file, a plain one's waiting
// bookings into the folder's archive; a history not kept is named on
// stderr. False when `out` was not written.
bool SaveWithHistory(PortfolioHistory& history, const PortfolioFileContent& content,
                     const CurrencyTable& currencies, const std::string& out,
                     const SessionKey* key);

}  // namespace falbrix
