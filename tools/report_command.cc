#include "tools/report_command.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "data/dates.h"
#include "platform/printing.h"
#include "reports/portfolio_report.h"
#include "reports/report_printout.h"
#include "reports/transaction_report.h"
#include "tools/cli_options.h"
#include "tools/pdf_files.h"

namespace falbrix {

namespace {

// Writes the print-out as the program prints it into a PDF; the pages
// written, or 0 when the file could not be written. The pages go into a
// temporary beside path that replaces it only when the document is whole, so
// a failure leaves a file that was there as it was.
int WritePdf(const std::string& path, const std::string& title, const ReportLines& body,
             const ReportLines& header) {
    const auto temporary = platform::ReserveTemporary(path);
    if (!temporary) return 0;
    platform::PrintOutcome outcome;
    std::error_code ec;
    try {
        PdfFiles pdfFiles;
        const std::unique_ptr<platform::PrintDevice> device = pdfFiles.Device(*temporary);
        ReportPrintout printout(title, body, header);
        printout.SetPrintParameters(*device, device->PageWidth(), device->PageHeight());
        int pages = 0;
        printout.GetPageCount(pages);
        outcome = platform::PrintPages(printout, *device, 1, pages, 1, nullptr);
    } catch (...) {  // no output module: the caller says so
        std::filesystem::remove(*temporary, ec);
        throw;
    }  // the file is closed before it is renamed
    if (outcome.failure == platform::PrintFailure::None)
        std::filesystem::rename(*temporary, path, ec);
    if (outcome.failure != platform::PrintFailure::None || ec) {
        std::filesystem::remove(*temporary, ec);
        return 0;
    }
    return outcome.pages;
}

int RunReport(const CliOptions& options) {
    const std::optional<std::string> kind = options.Own("--kind");
    if (!kind || (*kind != "depot" && *kind != "transaktionen"))
        return CliFail("report needs --kind depot or --kind transaktionen");
    CurrencyTable currencies;
    PortfolioFileContent content;
    if (const auto failure = LoadForCli(options, currencies, content)) return CliFail(*failure);

    // The depot report stores its totals in the header; nothing is saved.
    const auto build = [&](LineSink& header, LineSink& body) {
        if (*kind == "depot")
            PortfolioReport(content.portfolio, currencies, header, body);
        else
            TransactionReport(content.portfolio.header, content.transactions, header, body);
    };

    if (const std::optional<std::string> pdf = options.Own("--pdf")) {
        // The print-out reaches any page, so the lines are kept.
        ReportLines header;
        ReportLines body;
        build(header, body);
        const std::string title =
            std::string(*kind == "depot" ? kPortfolioReportHeading : kTransactionReportHeading) +
            TodayText();
        const int pages = WritePdf(*pdf, title, body, header);
        if (pages == 0) return CliFail("cannot write " + *pdf);
        std::cout << pages << "\n";
        return 0;
    }
    // The text goes out as it is built: the header first, then the body.
    LineWriter text(std::cout);
    build(text, text);
    if (!text.Flush()) return CliFail("cannot write the report");
    return 0;
}

}  // namespace

const CliCommand kReportCommand{
    "report",
    "report FILE --kind depot|transaktionen [--pdf OUT]\n"
    "                                 the printed report: its 12 header lines, then its body\n"
    "                                 lines; with --pdf its pages as an A4 PDF file, and the\n"
    "                                 number of pages\n",
    {{"--kind", "--pdf"}},
    RunReport};

}  // namespace falbrix
