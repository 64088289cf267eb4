/*
 * Connects a command's load and save with the price history of its portfolio. LoadWithHistory
 * reads the file and passes the archive found inside it to StartCliHistory; SaveWithHistory later
 * needs that same history object to write both back. Trouble with an archive is reported on stderr
 * and does not fail the command, while a portfolio that cannot be loaded or written does.
 */
#include "tools/cli_archive.h"

#include <filesystem>
#include <iostream>

#include "arithmetic/access_code.h"
#include "arithmetic/save_load.h"
#include "data/startup.h"

namespace falbrix {

std::string CliArchivePath(const CliOptions& options) {
    if (const auto named = options.Own("--archive")) return *named;
    return ArchivePathBeside(options.currencies.value_or(kCurrencyFileName));
}

void StartCliHistory(PortfolioHistory& history, const CliOptions& options,
                     std::vector<std::uint8_t> ownArchive) {
    history.SetFolderArchive(CliArchivePath(options));
    // The path is made absolute and normalised, so "depot" and "./x/../depot" name the same
    // portfolio. This works on the text alone: symbolic links are not resolved.
    if (const auto problem = history.StartPortfolio(
            std::filesystem::absolute(options.file).lexically_normal().string(),
            std::move(ownArchive)))
        std::cerr << "Das Kursarchiv von " << options.file
                  << " kann nicht gelesen werden: " << *problem
                  << "; es wird unverändert mitgespeichert\n";
}

std::optional<std::string> LoadWithHistory(const CliOptions& options, CurrencyTable& currencies,
                                           PortfolioFileContent& content, PortfolioHistory& history,
                                           SessionKey* keep, CliTable use) {
    std::vector<std::uint8_t> own;
    // A failed load returns before the history is touched.
    if (auto failure = LoadForCli(options, currencies, content, keep, use, &own)) return failure;
    StartCliHistory(history, options, std::move(own));
    return std::nullopt;
}

PriceArchiving CliPriceArchiving(PortfolioHistory& history, const CliOptions& options,
                                 const PortfolioHeader& header, PriceOrigin origin, bool saving,
                                 std::string& reason) {
    PriceArchiving archiving = history.ImportArchiving(header, origin, &reason);
    // The reason is cleared too, so the caller does not report a second cause beside the message
    // below.
    if (IsProtected(header) && !saving) {
        archiving.archive = nullptr;
        reason.clear();
        std::cerr << options.file
                  << " ist geschützt: seine Kurse kommen nur mit --save in sein Kursarchiv\n";
    }
    return archiving;
}

bool SaveWithHistory(PortfolioHistory& history, const PortfolioFileContent& content,
                     const CurrencyTable& currencies, const std::string& out,
                     const SessionKey* key) {
    const HistorySave saved = WriteWithHistory(
        history, content.portfolio.header, out, [&](std::span<const std::uint8_t> own) {
            return SavePortfolio(content, currencies, FileVersion{}, out, key, own).targetWritten;
        });
    // The two results are separate: with the portfolio written and its archive not, the error is
    // printed and the function still returns true.
    if (saved.written && !saved.archiveError.empty())
        std::cerr << ArchiveUnwritableText(saved.archiveError) << "\n";
    return saved.written;
}

}  // namespace falbrix
