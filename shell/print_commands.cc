// The print commands of the main window: the portfolio report and the
// transaction report, printed or saved as PDF.
#include <filesystem>

#include "data/dates.h"
#include "platform/printing.h"
#include "reports/portfolio_report.h"
#include "reports/report_printout.h"
#include "reports/transaction_report.h"
#include "shell/main_window.h"

namespace falbrix::shell {

std::string ProposalBeside(const std::string& fileName, const char* name, const char* extension) {
    const std::filesystem::path path(fileName);
    const std::string stem = path.stem().string();
    if (stem.empty() || stem.find('*') != std::string::npos) return name + std::string(extension);
    return (path.parent_path() / (stem + "_" + name + extension)).string();
}

void MainWindow::PrintReport(ReportKind kind, bool toPdf) {
    ReportLines body;
    ReportLines header;
    const char* name = nullptr;
    const char* heading = nullptr;
    if (kind == ReportKind::Portfolio) {
        // Stores the totals it prints, as the balance does; the portfolio
        // counts as unchanged.
        PortfolioReport(state_.data.content.portfolio, state_.data.currencies, header, body);
        name = "Depotausdruck";
        heading = kPortfolioReportHeading;
    } else {
        TransactionReport(state_.data.content.portfolio.header, state_.data.content.transactions,
                          header, body);
        name = "Transaktionsausdruck";
        heading = kTransactionReportHeading;
    }
    // The job and the PDF are named as the report's heading reads.
    ReportPrintout printout(heading + TodayText(), body, header);
    const std::string proposal = ProposalBeside(fileName_, name, ".pdf");
    if (toPdf)
        platform::SaveAsPdf(host(), this, printout, proposal);
    else
        platform::Print(host(), this, printout, proposal);
}

}  // namespace falbrix::shell
