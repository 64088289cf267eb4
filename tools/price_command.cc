#include "tools/price_command.h"

#include <iostream>
#include <optional>
#include <string>

#include "arithmetic/price_import.h"
#include "arithmetic/save_load.h"
#include "data/price_file.h"
#include "tools/cli_options.h"
#include "tools/writer_lock.h"

namespace falbrix {

namespace {

int ImportPricesRun(const CliOptions& options) {
    const std::optional<std::string> out = options.Own("--save");
    // Held from before the read to after the save, so that no window opens
    // OUT in between.
    FileLock lock;
    if (out)
        if (const auto refusal = LockForWriting(*out, lock)) return CliFail(*refusal);

    CurrencyTable currencies;
    PortfolioFileContent content;
    SessionKey key;
    if (const auto failure = LoadForCli(options, currencies, content, out ? &key : nullptr))
        return CliFail(*failure);

    const PriceFile file = ReadPriceFile(options.operands.at(0));
    const PriceImportSummary summary = ImportPrices(file, content, currencies);
    for (const std::string& line : PriceImportText(summary)) std::cerr << line << "\n";
    if (summary.fileError != PriceFileError::kNone) return 1;

    if (out && !SavePortfolio(content, currencies, FileVersion{}, *out, &key).targetWritten)
        return CliFail("cannot write " + *out + "; " + options.file + " is unchanged");
    return 0;
}

}  // namespace

const CliCommand kImportPricesCommand{
    "import-prices",
    "import-prices FILE CSV [--today TT.MM.JJ] [--save OUT]\n"
    "                                 the prices of the list CSV booked into FILE's\n"
    "                                 positions by WKN, the summary on stderr; with --save\n"
    "                                 the portfolio written to OUT\n",
    {{"--save"}, 1, "import-prices needs FILE and CSV"},
    ImportPricesRun};

}  // namespace falbrix
