/*
 * Brings the reference rates of a file into a currency table and then its dated rates into the
 * price archive. The rates file is read before anything else is loaded, CliRatesTable picks the
 * table and the home currency, and the rates are applied in memory before the table is saved. The
 * archive comes last, so its failure has an exit code of its own and leaves the saved table in
 * place.
 */
#include "tools/rates_command.h"

#include <iostream>
#include <string>

#include "arithmetic/rate_import.h"
#include "data/rates_file.h"
#include "data/startup.h"
#include "tools/cli_archive.h"
#include "tools/cli_options.h"

namespace falbrix {

// Fills table and home and returns nullopt, or returns the refusal text. After a refusal both may
// be partly filled, so the caller must not go on with them.
std::optional<std::string> CliRatesTable(const CliOptions& options, CurrencyTable& table,
                                         std::string& home) {
    if (const auto portfolio = options.Own("--portfolio")) {
        // The rates are for the portfolio's trade currency; the table's row 0
        // must be the same currency, or the rates would mean another one.
        CliOptions load = options;
        // In the caller's options file is the rates file, so the portfolio is loaded through a
        // copy that names it instead.
        load.file = *portfolio;
        PortfolioFileContent content;
        if (const auto failure = LoadForCli(load, table, content, nullptr, CliTable::kAsStored))
            return *failure + "; nothing was written";
        home = content.portfolio.header.TradeCurrency();
        // Both names go through IsoCodeOf, so the currencies are compared by code and not by the
        // text they are stored with.
        if (IsoCodeOf(home) != IsoCodeOf(table.Code(0)))
            return *portfolio + " is in " + home + ", but the currency table's first row is " +
                   table.Code(0) + "; nothing was written";
        return std::nullopt;
    }
    table = CurrencyTable::Defaults();
    if (options.currencies) {
        if (!LoadCurrencyTable(*options.currencies, table).objectRead)
            return "cannot read the currency table " + *options.currencies +
                   "; nothing was written";
    } else {
        // Read into a table of its own, so that a failed read cannot leave table half changed. The
        // folder's file is optional and the defaults stay when it cannot be read, whereas a file
        // named with --currencies must be readable.
        CurrencyTable fromFile = CurrencyTable::Defaults();
        if (LoadCurrencyTable(kCurrencyFileName, fromFile).objectRead) table = fromFile;
    }
    home = table.Code(0);
    return std::nullopt;
}

namespace {

int ImportRates(const CliOptions& options) {
    if (const auto failure = ApplyToday(options)) return CliFail(*failure);
    // The whole file first: a bad one changes nothing.
    const RatesReadResult read = ReadRatesFile(options.file);
    if (!read.rates) return CliFail(read.error + " Nichts wurde geschrieben.");

    CurrencyTable table;
    std::string home;
    if (const auto failure = CliRatesTable(options, table, home)) return CliFail(*failure);

    // Changes only the table in memory; when no summary comes back, the run ends before the
    // currency file is touched.
    const RateImportResult applied = ApplyEuroRates(table, *read.rates, home);
    if (!applied.summary) return CliFail(applied.error);
    // Without --currencies the folder's file, as the program writes it.
    const std::string currencyFile = options.currencies.value_or(kCurrencyFileName);
    if (!SaveCurrencyTable(currencyFile, table))
        return CliFail("cannot write the currency file " + currencyFile + "; it is unchanged");
    std::cout << FormatRateImportSummary(*applied.summary, table) << currencyFile
              << " geschrieben\n";
    // Every date of the file goes into the archive, for the values of the
    // past; a failure there leaves the table written.
    PortfolioHistory history;
    history.SetFolderArchive(CliArchivePath(options));
    std::string reason;
    PriceArchive* archive = history.FolderForWriting(&reason);
    // The null test must come first, since ArchiveRateHistory takes the archive by reference.
    // Either failure puts its text into reason and returns 2, which tells a script that the
    // currency file was written but the archive was not.
    if (!archive || !ArchiveRateHistory(*archive, read.history, &reason)) {
        std::cerr << ArchiveUnwritableText(reason) << "\n";
        return 2;
    }
    std::cout << read.history.entries.size() << " Kurse im Kursarchiv "
              << history.FolderArchivePath() << "\n";
    return 0;
}

}  // namespace

// The 0 says that no operand follows the rates file, which arrives as options.file. --currencies
// is not in the braces because it is read from its own field of CliOptions, not through Own.
const CliCommand kImportRatesCommand{
    "import-rates",
    "import-rates CSV [--currencies FILE] [--portfolio FILE] [--archive FILE]\n"
    "                                 the newest euro reference rates of an ECB file (daily\n"
    "                                 or history CSV, its .zip, or the daily or history\n"
    "                                 XML) into the currency file, in the home currency of\n"
    "                                 row 0 or of the trade currency of --portfolio; every\n"
    "                                 date into the price archive (Kursarchiv.db beside the\n"
    "                                 currency file, or --archive); exit 2 when only the\n"
    "                                 archive could not be written\n",
    {{"--portfolio", "--archive"}, 0, "no rates file given"},
    ImportRates};

}  // namespace falbrix
