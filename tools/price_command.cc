#include "tools/price_command.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "arithmetic/price_import.h"
#include "arithmetic/save_load.h"
#include "data/price_file.h"
#include "data/security_id.h"
#include "tools/cli_options.h"
#include "tools/writer_lock.h"

namespace falbrix {

namespace {

// "ID,PRICE[,DATE[,CURRENCY]]", columns counted from 1; the identifier
// column may hold WKNs or ISINs.
std::optional<PriceColumns> ColumnsOption(const std::string& text) {
    std::vector<int> numbers;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        int n = 0;
        const auto [end, ec] = std::from_chars(text.data() + at, text.data() + comma, n);
        if (ec != std::errc{} || end != text.data() + comma || n < 1 || n > 1000)
            return std::nullopt;
        numbers.push_back(n - 1);
        at = comma + 1;
    }
    if (numbers.size() < 2 || numbers.size() > 4) return std::nullopt;
    PriceColumns columns;
    columns.wkn = numbers[0];
    columns.price = numbers[1];
    if (numbers.size() > 2) columns.date = numbers[2];
    if (numbers.size() > 3) columns.currency = numbers[3];
    return columns;
}

int ImportPricesRun(const CliOptions& options) {
    PriceReadOptions read;
    if (const auto numbers = options.Own("--numbers")) {
        if (*numbers != "de" && *numbers != "intl")
            return CliFail("import-prices takes --numbers de or --numbers intl");
        read.germanNumbers = *numbers == "de";
    }
    if (const auto wkn = options.Own("--wkn")) {
        const std::optional<std::string> id = TypedSecurityId(*wkn);
        if (!id)
            return CliFail("import-prices takes --wkn WKN (six letters and digits) or an ISIN");
        read.security = *id;
    }
    if (const auto columns = options.Own("--columns")) {
        read.columns = ColumnsOption(*columns);
        if (!read.columns)
            return CliFail("import-prices takes --columns ID,PRICE[,DATE[,CURRENCY]] (from 1)");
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
    if (const auto failure = LoadForCli(options, currencies, content, out ? &key : nullptr))
        return CliFail(*failure);

    const PriceFile file = ReadPriceFile(options.operands.at(0), read);
    const PriceImportSummary summary = ImportPrices(file, content, currencies);
    for (const std::string& line : PriceImportText(summary)) std::cerr << line << "\n";
    if (summary.fileError == PriceFileError::kNumbersAmbiguous)
        return CliFail("--numbers de or --numbers intl tells the number form");
    if (summary.fileError == PriceFileError::kNoColumns)
        return CliFail("--columns ID,PRICE[,DATE[,CURRENCY]] names the columns");
    if (summary.fileError == PriceFileError::kSecurityUnknown)
        return CliFail("--wkn WKN names the security");
    if (summary.fileError != PriceFileError::kNone) return 1;

    if (out && !SavePortfolio(content, currencies, FileVersion{}, *out, &key).targetWritten)
        return CliFail("cannot write " + *out + "; " + options.file + " is unchanged");
    return 0;
}

}  // namespace

const CliCommand kImportPricesCommand{
    "import-prices",
    "import-prices FILE CSV [--today TT.MM.JJ] [--numbers de|intl]\n"
    "              [--columns ID,PRICE[,DATE[,CURRENCY]]] [--wkn WKN] [--save OUT]\n"
    "                                 the prices of the list CSV booked into FILE's\n"
    "                                 positions by WKN, the summary on stderr; --numbers\n"
    "                                 settles the number form (1.234,56 or 1,234.56),\n"
    "                                 --columns names the columns (from 1) of a list\n"
    "                                 without a known header, --wkn the security (WKN\n"
    "                                 or ISIN) of a price history whose file name does\n"
    "                                 not; with --save the portfolio written to OUT\n",
    {{"--save", "--numbers", "--columns", "--wkn"}, 1, "import-prices needs FILE and CSV"},
    ImportPricesRun};

}  // namespace falbrix
