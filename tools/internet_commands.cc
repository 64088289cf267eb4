/*
 * Fetches euro reference rates into the currency file and security prices into a portfolio,
 * archiving what arrives when an archive can be written. Both commands check their arguments
 * first, then open the archive, read the internet settings, fetch, print a summary on stderr and
 * save last. A missing archive does not stop the fetch but lowers the result to exit status 2; a
 * fetch that brings nothing usable gives 1 and leaves the currency file or OUT unwritten. Without
 * --save the booked prices stay in memory and just the archive keeps them.
 */
#include "tools/internet_commands.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "arithmetic/euro.h"
#include "arithmetic/internet_update.h"
#include "arithmetic/portfolio_history.h"
#include "arithmetic/save_load.h"
#include "data/fetch.h"
#include "data/startup.h"
#include "tools/cli_archive.h"
#include "tools/cli_options.h"
#include "tools/rates_command.h"
#include "tools/writer_lock.h"

namespace falbrix {

namespace {

void WriteLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::cerr << line << "\n";
}

// 0 when every request was answered, 2 when some were not, 1 when none was.
int ExitStatus(std::size_t answered, std::size_t requests) {
    // Tested first so that 0 of 0 requests counts as nothing done instead of as complete. 3 of 3
    // gives 0, 2 of 3 gives 2.
    if (answered == 0) return 1;
    return answered == requests ? 0 : 2;
}

// Works without a portfolio argument: CliRatesTable supplies the table and the home currency,
// UpdateRates changes the table in memory, and the currency file is written only when rates were
// applied.
int UpdateRatesRun(const CliOptions& options) {
    if (const auto failure = ApplyToday(options)) return CliFail(*failure);
    // Both addresses are checked before a file is read or a request sent.
    for (const char* option : {"--url", "--hist-url"})
        if (const auto url = options.Own(option); url && !IsWebAddress(*url))
            return CliFail(std::string(option) +
                           " takes an address beginning with https:// or http://");
    CurrencyTable table;
    std::string home;
    if (const auto failure = CliRatesTable(options, table, home)) return CliFail(*failure);

    // Every date that arrives goes into the archive; without one only the
    // daily rates are worth fetching.
    PortfolioHistory history;
    history.SetFolderArchive(CliArchivePath(options));
    std::string reason;
    // A null archive is no failure here: the rates can still go into the currency file, and the
    // run ends with 2.
    PriceArchive* archive = history.FolderForWriting(&reason);
    if (!archive) std::cerr << ArchiveUnwritableText(reason) << "\n";
    // The settings come first and the options after, so that an address on the command line
    // replaces the stored one for this run.
    InternetSettings settings = ReadInternetSettings(archive);
    if (const auto url = options.Own("--url")) settings.ecbDaily = *url;
    if (const auto url = options.Own("--hist-url")) settings.ecbHistory = *url;

    const RateUpdateSummary summary =
        UpdateRates(Fetcher::OfProgram(), settings, table, home, archive);
    WriteLines(RateUpdateText(summary, table));
    // Leaves before the save, so the currency file keeps its old rates.
    if (!summary.error.empty() || !summary.applied) return 1;
    const std::string currencyFile = options.currencies.value_or(kCurrencyFileName);
    if (!SaveCurrencyTable(currencyFile, table))
        return CliFail("cannot write the currency file " + currencyFile + "; it is unchanged");
    std::cerr << currencyFile << " geschrieben\n";
    // Checked after the save: the file is written, but the archive lacks the rates, which rules
    // out a 0 even if each request was answered.
    if (!archive || !summary.archiveError.empty()) return 2;
    return ExitStatus(summary.answered, summary.requests);
}

// Looks at the positions alone, not at content.transactions, so a symbol cannot be assigned to a
// security found only there. `wkn` must be in NormalCode form.
bool HeldWkn(const PortfolioFileContent& content, const std::string& wkn) {
    for (const Position& p : content.portfolio.positions.Items())
        if (NormalCode(p.SecurityNo()) == wkn) return true;
    return false;
}

// Collects sources and symbols, loads FILE, stores the symbols, then fetches and books into
// `content`. The lock on OUT is a local of this function and so outlasts the save at the end.
int UpdatePricesRun(const CliOptions& options) {
    std::vector<PriceSourceEntry> named;
    for (const std::string& address : options.All("--source")) {
        if (!IsWebAddress(address))
            return CliFail("--source takes an address beginning with https:// or http://, not " +
                           address);
        // Named by position, the first "1" and the second "2", which is how the summary refers to
        // them.
        named.push_back({0, std::to_string(named.size() + 1), address, true});
    }
    const std::optional<std::string> out = options.Own("--save");
    // Held from before the read to after the save, so that no window opens
    // OUT in between.
    FileLock lock;
    if (out)
        if (const auto refusal = LockForWriting(*out, lock)) return CliFail(*refusal);

    CurrencyTable currencies;
    PortfolioFileContent content;
    SessionKey key;
    PortfolioHistory history;
    // The key is asked for only with --save, where SaveWithHistory needs it to write a protected
    // portfolio again.
    if (const auto failure =
            LoadWithHistory(options, currencies, content, history, out ? &key : nullptr))
        return CliFail(*failure);

    std::vector<std::pair<std::string, std::string>> symbols;
    for (const std::string& text : options.All("--assign-symbol")) {
        // Splits at the first equals sign: "123456=A=B" gives the WKN 123456 and the symbol A=B.
        // Without one, substr takes the whole text as the WKN and the symbol stays empty, which
        // the next test refuses.
        const std::size_t equals = text.find('=');
        const std::string wkn = NormalCode(text.substr(0, equals));
        const std::string symbol =
            equals == std::string::npos ? std::string() : text.substr(equals + 1);
        if (symbol.find_first_not_of(" \t") == std::string::npos)
            return CliFail("--assign-symbol takes WKN=SYMBOL, not " + text);
        // The whole list is checked before the archive is touched, so one wrong entry means that
        // none is stored.
        if (!HeldWkn(content, wkn))
            return CliFail("--assign-symbol " + text + ": no position has the WKN " + wkn);
        symbols.emplace_back(wkn, symbol);
    }

    // The prices go where the window puts them: a sealed FILE's own archive,
    // which --save writes with it, else the folder's. The sources and the
    // settings are the folder's.
    std::string reason;
    // Two outcomes leave the archive null. With a `reason` it could not be written, which is
    // reported and later makes the status 2; with an empty `reason` there is nothing to report and
    // the status is not lowered.
    PriceArchiving archiving = CliPriceArchiving(history, options, content.portfolio.header,
                                                 PriceOrigin::kInternet, out.has_value(), reason);
    PriceArchive* archive = archiving.archive;
    if (!archive && !reason.empty()) std::cerr << ArchiveUnwritableText(reason) << "\n";
    if (!symbols.empty()) {
        if (!archive) return CliFail("the symbols cannot be kept; nothing was fetched");
        // One transaction for all symbols. After the first failure `ok` stays false, the remaining
        // assignments are skipped, Commit is not called and Rollback drops those already made.
        bool ok = archive->Begin();
        for (const auto& [wkn, symbol] : symbols) ok = ok && archive->AssignSymbol(wkn, symbol);
        if (!ok || !archive->Commit()) {
            archive->Rollback();
            return CliFail(ArchiveUnwritableText(archive->LastError()) + "; nothing was fetched");
        }
    }
    // May differ from `archive`: for a sealed FILE the prices go into its own archive, while
    // sources and settings still come from the folder's.
    PriceArchive* folder = history.Folder();
    const InternetSettings settings = ReadInternetSettings(folder);
    std::vector<PriceSourceEntry> sources = named;
    // --source replaces the archive's sources for this run, it does not add to them. With neither
    // --source nor a folder archive the list stays empty.
    if (named.empty() && folder) sources = folder->Sources();

    // Built after the symbols are committed, so that the archives handed over here already hold
    // them for addresses with {SYMBOL}.
    PriceRequestPlan plan(std::move(sources), HeldSecurities(content, {history.Own(), folder}));
    // The target points at `content` and `currencies`, so the prices are booked in place and the
    // save below writes the changed portfolio.
    PriceUpdateTarget target{&content, &currencies, archiving};
    const PriceUpdateSummary summary =
        UpdatePrices(Fetcher::OfProgram(), settings.fetch, plan, target);
    WriteLines(PriceUpdateText(summary));
    if (!summary.error.empty()) return 1;
    int status = ExitStatus(summary.answered, summary.requests);
    // Nothing was answered, so OUT is not written, not even as a plain copy of FILE.
    if (status == 1) return 1;
    // The prices are booked, but the archive, and so the history, lacks them.
    if ((!archive && !reason.empty()) || !summary.archiveError.empty()) status = 2;

    // Also reached with status 2: prices that did arrive are saved although others are missing or
    // the archive failed.
    if (out && !SaveWithHistory(history, content, currencies, *out, &key))
        return CliFail("cannot write " + *out + "; " + options.file + " is unchanged");
    return status;
}

}  // namespace

// The last field, withoutFile, makes the parser refuse names and skip its test for FILE, so the
// empty message is never shown.
const CliCommand kUpdateRatesCommand{
    "update-rates",
    "update-rates [--url URL] [--hist-url URL] [--currencies FILE] [--portfolio FILE]\n"
    "             [--archive FILE] [--today TT.MM.JJ]\n"
    "                                 the ECB's euro reference rates fetched (the daily XML,\n"
    "                                 and the history zip until the price archive holds it\n"
    "                                 or when it has no rate of the last 30 days) into the\n"
    "                                 currency file, as\n"
    "                                 import-rates puts them; --url and --hist-url replace\n"
    "                                 the addresses of the archive's settings; the summary\n"
    "                                 on stderr; exit 0 when every request was answered, 2\n"
    "                                 when some were not or the archive could not be\n"
    "                                 written, 1 when nothing could be done\n",
    {{"--url", "--hist-url", "--portfolio", "--archive"}, 0, "", false, {}, true},
    UpdateRatesRun};

// Nothing in the table marks --source and --assign-symbol as repeatable: the parser collects all
// values of an own option, and UpdatePricesRun reads these two with All, but --save with Own,
// where the last one wins.
const CliCommand kUpdatePricesCommand{
    "update-prices",
    "update-prices FILE [--source TEMPLATE]... [--assign-symbol WKN=SYMBOL]...\n"
    "              [--today TT.MM.JJ] [--archive FILE] [--save OUT]\n"
    "                                 the prices of FILE's securities fetched from the\n"
    "                                 active price sources of the archive, or from the\n"
    "                                 addresses --source names ({WKN}, {ISIN}, {SYMBOL},\n"
    "                                 or none for one list; named 1, 2, ... in the\n"
    "                                 summary), booked as import-prices books\n"
    "                                 a list and archived; --assign-symbol gives a position\n"
    "                                 its ticker symbol (kept in the archive); the summary\n"
    "                                 on stderr; with --save the portfolio written to OUT;\n"
    "                                 exit 0 when every request was answered, 2 when some\n"
    "                                 were not (what arrived is booked) or the archive\n"
    "                                 could not be written, 1 when nothing could be done\n",
    {{"--source", "--assign-symbol", "--archive", "--save"}, 0, "update-prices needs FILE"},
    UpdatePricesRun};

}  // namespace falbrix
