/*
 * Writes the positions or the sold records of a portfolio as a table, to a file or to standard
 * output. The options are checked first, then OUT is locked, and only then is the portfolio loaded
 * and turned into rows. The rows are complete before the first byte is written, so a failed load
 * produces no partial export.
 */
#include "tools/export_command.h"

#include <iostream>

#include "reports/export_rows.h"
#include "tools/cli_options.h"
#include "tools/writer_lock.h"

namespace falbrix {

namespace {

int RunExport(const CliOptions& options) {
    // A missing --what becomes an empty text and ends in the same error as a wrong one, while a
    // missing --format means "de".
    const std::string what = options.Own("--what").value_or("");
    if (what != "positions" && what != "transactions")
        return CliFail("export needs --what positions or --what transactions");
    const std::string formatName = options.Own("--format").value_or("de");
    if (formatName != "de" && formatName != "intl")
        return CliFail("export takes --format de or --format intl");
    const ExportFormat format =
        formatName == "de" ? ExportFormat::German : ExportFormat::International;

    // Held until the file is written, so that no window opens it meanwhile.
    FileLock lock;
    const auto out = options.Own("--out");
    if (out)
        if (const auto refusal = LockForWriting(*out, lock)) return CliFail(*refusal);

    CurrencyTable currencies;
    PortfolioFileContent content;
    if (const auto failure = LoadForCli(options, currencies, content)) return CliFail(*failure);
    // Built only after LoadForCli, which may have converted the table to the portfolio's currency.
    const Valuation valuation(currencies, content.portfolio.header);
    const std::vector<ExportRow> rows =
        what == "positions" ? PositionRows(content.portfolio.positions, valuation, format)
                            : TransactionRows(content.transactions, currencies, format);

    if (out) {
        if (!WriteExportFile(*out, rows, format))
            return CliFail("cannot write " + *out + "; it is unchanged");
        return 0;
    }
    WriteExport(std::cout, rows, format);
    // Flushed before the test: a full disk or a closed pipe may show only when the buffer is
    // written out, and the command would otherwise report success.
    std::cout.flush();
    if (!std::cout) return CliFail("cannot write the export");
    return 0;
}

}  // namespace

const CliCommand kExportCommand{
    "export",
    "export FILE --what positions|transactions [--format de|intl] [--out OUT]\n"
    "                                 the positions or sold records as CSV with the figures\n"
    "                                 of the lists; de: \";\", decimal comma, UTF-8 with BOM\n",
    {{"--what", "--format", "--out"}},
    RunExport};

}  // namespace falbrix
