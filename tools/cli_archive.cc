#include "tools/cli_archive.h"

#include <filesystem>

#include "data/startup.h"

namespace falbrix {

std::string CliArchivePath(const CliOptions& options) {
    if (const auto named = options.Own("--archive")) return *named;
    return ArchivePathBeside(options.currencies.value_or(kCurrencyFileName));
}

void StartCliHistory(PortfolioHistory& history, const CliOptions& options,
                     std::vector<std::uint8_t> ownArchive) {
    history.SetFolderArchive(CliArchivePath(options));
    history.StartPortfolio(std::filesystem::absolute(options.file).lexically_normal().string(),
                           std::move(ownArchive));
}

}  // namespace falbrix
