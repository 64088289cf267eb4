/*
 * Books the prices of a list file into a portfolio's records in memory and hands a price archive
 * along for the rows. A run checks its options, takes the write lock on OUT, loads the portfolio
 * with its history, stores the ISIN assignments and only then reads and books the list. The
 * portfolio goes to disk only with --save, which reuses the key and the history that the load
 * filled. The two option readers report in opposite ways: nullopt means a refusal from
 * ColumnsOption but success from ReadAssignment.
 */
#include "tools/price_command.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "arithmetic/euro.h"
#include "arithmetic/portfolio_history.h"
#include "arithmetic/price_import.h"
#include "arithmetic/save_load.h"
#include "data/price_file.h"
#include "data/security_id.h"
#include "tools/cli_archive.h"
#include "tools/cli_options.h"
#include "tools/writer_lock.h"

namespace falbrix {

namespace {

// "ID,PRICE[,DATE[,CURRENCY]]", columns counted from 1; the identifier
// column may hold WKNs or ISINs.
std::optional<PriceColumns> ColumnsOption(const std::string& text) {
    std::vector<int> numbers;
    std::size_t at = 0;
    // The bound is <= so that an empty last field is still looked at: for "1,2," a third pass
    // starts at the end of the text, finds no digits and refuses the list. An empty text is
    // refused the same way. After a good last field at is size + 1, which ends the loop.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        int n = 0;
        const auto [end, ec] = std::from_chars(text.data() + at, text.data() + comma, n);
        // The number must fill its field: "2x" stops short of the comma, and " 2" does not parse
        // because from_chars skips no blanks. Columns are kept counted from 0, so "1,3,2" gives
        // identifier 0, price 2 and date 1.
        if (ec != std::errc{} || end != text.data() + comma || n < 1 || n > 1000)
            return std::nullopt;
        numbers.push_back(n - 1);
        at = comma + 1;
    }
    // Place alone tells the fields apart, so a currency column can only be given together with a
    // date column.
    if (numbers.size() < 2 || numbers.size() > 4) return std::nullopt;
    PriceColumns columns;
    columns.wkn = numbers[0];
    columns.price = numbers[1];
    if (numbers.size() > 2) columns.date = numbers[2];
    if (numbers.size() > 3) columns.currency = numbers[3];
    return columns;
}

// "ISIN=WKN": a valid ISIN and a WKN of one of the portfolio's records.
std::optional<std::string> ReadAssignment(const std::string& text,
                                          const PortfolioFileContent& content,
                                          std::pair<std::string, std::string>& pair) {
    const std::size_t equals = text.find('=');
    const std::string isin = NormalCode(text.substr(0, equals));
    // Without "=" the WKN is left empty, because npos + 1 wraps to 0 and substr would return the
    // whole text. The check below then refuses the option.
    const std::string wkn = equals == std::string::npos ? "" : NormalCode(text.substr(equals + 1));
    if (equals == std::string::npos || !IsinCheckDigitValid(isin))
        return "--assign takes ISIN=WKN with a valid ISIN, not " + text;
    // The transactions are searched as well as the positions, so a WKN found only there is
    // accepted too.
    bool held = false;
    for (const PositionList* list : {&content.portfolio.positions, &content.transactions})
        for (const Position& p : list->Items()) held = held || NormalCode(p.SecurityNo()) == wkn;
    if (!held) return "--assign " + text + ": no position has the WKN " + wkn;
    pair = {isin, wkn};
    return std::nullopt;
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
    // Handed to the load only with --save; the save at the end writes with this same key.
    SessionKey key;
    // Every dated row goes into the archive (a sealed FILE's own, which
    // --save writes with it); the assignments are remembered there.
    PortfolioHistory history;
    if (const auto failure =
            LoadWithHistory(options, currencies, content, history, out ? &key : nullptr))
        return CliFail(*failure);

    // Every assignment is checked before the first one is stored, so one bad --assign ends the run
    // with none of them written.
    std::vector<std::pair<std::string, std::string>> assignments;
    for (const std::string& text : options.All("--assign")) {
        std::pair<std::string, std::string> pair;
        if (const auto refusal = ReadAssignment(text, content, pair)) return CliFail(*refusal);
        assignments.push_back(pair);
    }

    std::string reason;
    PriceArchiving archiving = CliPriceArchiving(history, options, content.portfolio.header,
                                                 PriceOrigin::kImport, out.has_value(), reason);
    if (archiving.archive && !assignments.empty()) {
        // All assignments share one transaction. After a failure ok skips the remaining AssignIsin
        // calls and the Commit, and the rollback drops what was already put in. The commit comes
        // before the list is read, so a list refused further down does not take the assignments
        // back.
        bool ok = archiving.archive->Begin();
        for (const auto& [isin, wkn] : assignments)
            ok = ok && archiving.archive->AssignIsin(wkn, isin);
        if (!ok || !archiving.archive->Commit()) {
            archiving.archive->Rollback();
            return CliFail(ArchiveUnwritableText(archiving.archive->LastError()) +
                           "; nothing was booked");
        }
    }
    archiving.isins = history.IsinAssignments();
    // Laid over the remembered assignments, so this run's win for the same ISIN, and of two
    // --assign for one ISIN the later counts. This happens without an archive too: the assignment
    // then still holds for this run.
    for (const auto& [isin, wkn] : assignments) archiving.isins[isin] = wkn;
    // A missing archive is only a warning here; the prices are booked all the same.
    if (!archiving.archive && !reason.empty()) std::cerr << ArchiveUnwritableText(reason) << "\n";

    const PriceFile file = ReadPriceFile(options.operands.at(0), read);
    const PriceImportSummary summary = ImportPrices(file, content, currencies, {}, archiving);
    // Printed before the error checks, so that a refused list still gets its explanation.
    for (const std::string& line : PriceImportText(summary)) std::cerr << line << "\n";
    // The three errors that an option can settle are answered with that option's name. Any other
    // file error ends with 1 after the summary lines alone.
    if (summary.fileError == PriceFileError::kNumbersAmbiguous)
        return CliFail("--numbers de or --numbers intl tells the number form");
    if (summary.fileError == PriceFileError::kNoColumns)
        return CliFail("--columns ID,PRICE[,DATE[,CURRENCY]] names the columns");
    if (summary.fileError == PriceFileError::kSecurityUnknown)
        return CliFail("--wkn WKN names the security");
    if (summary.fileError != PriceFileError::kNone) return 1;

    // Reached only when the list was read without a file error. Without --save the booked prices
    // end with content, and OUT stays locked until the function returns.
    if (out && !SaveWithHistory(history, content, currencies, *out, &key))
        return CliFail("cannot write " + *out + "; " + options.file + " is unchanged");
    return 0;
}

}  // namespace

// The braces list the options that the run looks up with Own or All; one that is added there must
// be named here too. The 1 is the operand after FILE, the CSV read as operands.at(0).
const CliCommand kImportPricesCommand{
    "import-prices",
    "import-prices FILE CSV [--today TT.MM.JJ] [--numbers de|intl]\n"
    "              [--columns ID,PRICE[,DATE[,CURRENCY]]] [--wkn WKN] [--assign ISIN=WKN]...\n"
    "              [--archive FILE] [--save OUT]\n"
    "                                 the prices of the list CSV booked into FILE's\n"
    "                                 positions by WKN, every dated row into the price\n"
    "                                 archive, the summary on stderr; --numbers\n"
    "                                 settles the number form (1.234,56 or 1,234.56),\n"
    "                                 --columns names the columns (from 1) of a list\n"
    "                                 without a known header, --wkn the security (WKN\n"
    "                                 or ISIN) of a price history whose file name does\n"
    "                                 not, --assign a foreign ISIN to the WKN of a\n"
    "                                 position (remembered in the archive); with --save\n"
    "                                 the portfolio written to OUT\n",
    {{"--save", "--numbers", "--columns", "--wkn", "--assign", "--archive"},
     1,
     "import-prices needs FILE and CSV"},
    ImportPricesRun};

}  // namespace falbrix
