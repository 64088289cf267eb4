#include "tools/report_command.h"

#include <iostream>
#include <memory>

#include "platform/printing.h"
#include "reports/portfolio_report.h"
#include "reports/report_printout.h"
#include "reports/transaction_report.h"
#include "tools/cli_options.h"
#include "tools/pdf_files.h"

namespace falbrix {

namespace {

// Writes the print-out as the program prints it into a PDF; the pages
// written, or 0 when the file could not be written.
int WritePdf(const std::string& path, const std::string& title, const ReportLines& body,
             const ReportLines& header) {
    PdfFiles pdfFiles;
    const std::unique_ptr<platform::PrintDevice> device = pdfFiles.Device(path);
    ReportPrintout printout(title, body, header);
    printout.SetPrintParameters(*device, device->PageWidth(), device->PageHeight());
    int pages = 0;
    printout.GetPageCount(pages);
    const platform::PrintOutcome outcome =
        platform::PrintPages(printout, *device, 1, pages, 1, nullptr);
    return outcome.failure == platform::PrintFailure::None ? outcome.pages : 0;
}

int RunReport(const CliOptions& options) {
    const auto kind = options.own.find("--kind");
    if (kind == options.own.end() || (kind->second != "depot" && kind->second != "transaktionen"))
        return CliFail("report needs --kind depot or --kind transaktionen");
    CurrencyTable currencies;
    PortfolioFileContent content;
    if (const auto failure = LoadForCli(options, currencies, content)) return CliFail(*failure);

    // The depot report stores its totals in the header; nothing is saved.
    const auto build = [&](LineSink& header, LineSink& body) {
        if (kind->second == "depot")
            PortfolioReport(content.portfolio, currencies, header, body);
        else
            TransactionReport(content.portfolio.header, content.transactions, header, body);
    };

    const auto pdf = options.own.find("--pdf");
    if (pdf != options.own.end()) {
        // The print-out reaches any page, so the lines are kept.
        ReportLines header;
        ReportLines body;
        build(header, body);
        const int pages = WritePdf(pdf->second, options.file, body, header);
        if (pages == 0) return CliFail("cannot write " + pdf->second);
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
