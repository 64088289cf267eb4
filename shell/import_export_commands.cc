// The file commands of the main window beyond the portfolio file itself: a
// price list and the euro reference rates read in, the positions or sold
// records written out for a spreadsheet.
#include <filesystem>

#include "arithmetic/price_import.h"
#include "arithmetic/rate_import.h"
#include "data/price_file.h"
#include "data/rates_file.h"
#include "data/security_id.h"
#include "dialogs/export_dialog.h"
#include "dialogs/isin_assignment_dialog.h"
#include "dialogs/price_columns_dialog.h"
#include "platform/input_dialog.h"
#include "platform/progress_dialog.h"
#include "reports/export_rows.h"
#include "shell/main_window.h"

namespace falbrix::shell {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

namespace {

constexpr const char* kPricesCaption = "Kurse importieren";
constexpr const char* kRatesCaption = "Währungskurse importieren";
constexpr const char* kExportCaption = "Exportieren";

std::string WithoutFinalLineEnd(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The security of a price history whose file name names none, asked until
// it is a WKN or an ISIN; nullopt when the user cancels.
std::optional<std::string> AskSecurity(platform::Host& host, platform::Window* owner) {
    std::string typed;
    for (;;) {
        platform::InputDialog input(host, owner, kPricesCaption,
                                    "WKN oder ISIN der Kursgeschichte:", typed, 12);
        if (!input.Execute()) return std::nullopt;
        if (auto id = TypedSecurityId(typed)) return id;
        host.MessageBox(owner, {"\"" + typed +
                                    "\" ist weder eine WKN (6 Buchstaben und Ziffern) noch eine "
                                    "ISIN.",
                                kPricesCaption, Icon::Exclamation, Buttons::Ok});
    }
}

}  // namespace

void MainWindow::ImportPrices() {
    const auto chosen = host().OpenFileDialog(this, kPricesCaption, "*.csv");
    if (!chosen) return;
    // The whole file is read and every row decided before anything is
    // booked: a file that cannot be read leaves the portfolio as it was.
    PriceReadOptions options;
    PriceFile file = ReadPriceFileShown(*chosen);
    // One security's price history whose file name does not say whose.
    if (file.error == PriceFileError::kSecurityUnknown) {
        const std::optional<std::string> security = AskSecurity(host(), this);
        if (!security) return;
        options.security = *security;
        file = ReadPriceFileShown(*chosen, options);
    }
    PriceImportSummary summary = RunPriceImport(file);
    if (file.singleSecurity && summary.fileError == PriceFileError::kNumbersAmbiguous) {
        // A history has its columns; only its number form is open.
        options.germanNumbers =
            Message(
                "Die Kurse der Kursgeschichte können als 1.234,56 oder als 1,234.56 "
                "geschrieben sein (\"" +
                    summary.ambiguousPrice + "\"). Sind sie als 1.234,56 geschrieben?",
                kPricesCaption, Icon::Question, Buttons::YesNo) == Answer::Yes;
        file = ReadPriceFileShown(*chosen, options);
        summary = RunPriceImport(file);
    } else if (summary.fileError == PriceFileError::kNoColumns ||
               summary.fileError == PriceFileError::kNumbersAmbiguous) {
        // A list without a header we know, or whose number form neither the
        // file nor the positions' prices tell: the user names its columns and form.
        dialogs::PriceColumnsDialog columns(host(), this, file.headerCells, file.columns,
                                            file.germanNumbers);
        if (host().RunModal(columns) != platform::kIdOk) return;
        file = ReadPriceFileShown(*chosen, columns.Choice());
        summary = RunPriceImport(file);
    }
    for (;;) {
        if (summary.positionsPriced > 0) modified_ = true;
        const bool refused = summary.fileError != PriceFileError::kNone || summary.cancelled;
        // ISINs no position is known by: the summary offers to assign them,
        // and the file is read again with what was assigned.
        if (refused || summary.unmatchedIsins.empty() ||
            state_.data.content.portfolio.positions.Empty()) {
            Message(JoinLines(PriceImportText(summary)), kPricesCaption,
                    refused ? Icon::Stop : Icon::Information);
            return;
        }
        dialogs::ImportSummaryDialog report(host(), this, PriceImportText(summary));
        if (host().RunModal(report) != dialogs::ImportSummaryDialog::kAssign) return;
        dialogs::IsinAssignmentDialog assign(host(), this, summary.unmatchedIsins,
                                             state_.data.content.portfolio.positions);
        if (host().RunModal(assign) != platform::kIdOk || assign.Assignments().empty()) return;
        std::string reason;
        PriceArchive* archive =
            History().ForPortfolio(state_.data.content.portfolio.header, &reason);
        bool kept = archive && archive->Begin();
        for (const auto& [isin, wkn] : assign.Assignments())
            kept = kept && archive->AssignIsin(wkn, isin);
        if (!kept || !archive->Commit()) {
            if (archive) {
                reason = archive->LastError();
                archive->Rollback();
            }
            Message(ArchiveUnwritableText(reason) + ". Die Zuordnung wurde nicht gespeichert.",
                    kPricesCaption, Icon::Stop);
            return;
        }
        std::set<std::string> assigned;
        for (const auto& [isin, wkn] : assign.Assignments()) assigned.insert(isin);
        summary = RunPriceImport(file, assigned);
    }
}

PriceFile MainWindow::ReadPriceFileShown(const std::string& path, PriceReadOptions options) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < kProgressBytes) return ReadPriceFile(path, options);
    // The reading's passes over a large file, with Abbrechen.
    PriceFile file;
    platform::ProgressDialog dialog(
        host(), this, kPricesCaption, "MB", [&](platform::ProgressDialog& shown) {
            options.progress = [&](std::uint64_t read, std::uint64_t all) {
                constexpr std::uint64_t kMiB = 1 << 20;
                return shown.Report(static_cast<long long>(read / kMiB),
                                    static_cast<long long>((all + kMiB - 1) / kMiB),
                                    "Die Datei wird gelesen");
            };
            file = ReadPriceFile(path, options);
        });
    host().RunModal(dialog);
    return file;
}

PriceImportSummary MainWindow::RunPriceImport(const PriceFile& file,
                                              const std::set<std::string>& onlyIsins) {
    PortfolioFileContent& content = state_.data.content;
    std::string reason;
    // A sealed portfolio's rows go into its own archive, a plain one's into the folder's.
    PriceArchiving archiving =
        History().ImportArchiving(content.portfolio.header, PriceOrigin::kImport, &reason);
    archiving.onlyIsins = onlyIsins;
    PriceImportSummary summary;
    const auto run = [&](const PriceProgress& progress) {
        summary = falbrix::ImportPrices(file, content, state_.data.currencies, progress, archiving);
    };
    if (file.rowCount < kProgressRows) {
        run({});
    } else {
        // About a second's work or more: the rows read of all, and Abbrechen.
        platform::ProgressDialog dialog(
            host(), this, kPricesCaption, "Zeilen", [&](platform::ProgressDialog& shown) {
                run([&](std::size_t read, std::size_t all) {
                    return shown.Report(static_cast<long long>(read), static_cast<long long>(all));
                });
            });
        host().RunModal(dialog);
    }
    if (!archiving.archive) {
        summary.archived = true;
        summary.archiveError = reason;
    }
    return summary;
}

void MainWindow::ImportRates() {
    const auto chosen = host().OpenFileDialog(this, kRatesCaption, "*.csv *.zip *.xml");
    if (!chosen) return;
    const RatesReadResult read = ReadRatesFile(*chosen);
    if (!read.rates) {
        Message(read.error + " Die Währungstabelle wurde nicht geändert.", kRatesCaption,
                Icon::Stop);
        return;
    }
    // The table's rates are home units per unit of its first row, whichever
    // portfolio is open; the rate walk keeps them so as well.
    CurrencyTable& table = state_.data.currencies;
    const RateImportResult applied = ApplyEuroRates(table, *read.rates, table.Code(0));
    if (!applied.summary) {
        Message(applied.error, kRatesCaption, Icon::Stop);
        return;
    }
    SaveCurrencies();
    std::string summary = WithoutFinalLineEnd(FormatRateImportSummary(*applied.summary, table));
    // Every date of the file, for the values of the past; the table took the newest.
    std::string reason;
    PriceArchive* archive = History().FolderForWriting(&reason);
    if (!archive || !ArchiveRateHistory(*archive, read.history, &reason))
        summary += "\n" + ArchiveUnwritableText(reason);
    Message(summary, kRatesCaption, Icon::Information);
}

void MainWindow::Export() {
    dialogs::ExportDialog choice(host(), this);
    if (host().RunModal(choice) != platform::kIdOk) return;
    const PortfolioFileContent& content = state_.data.content;
    const bool transactions = choice.Transactions();
    if (transactions ? content.transactions.Empty() : content.portfolio.positions.Empty()) {
        Message(transactions ? "Keine Transaktionen im Depot!" : "Keine Wertpapiere im Depot!",
                kExportCaption, Icon::Exclamation);
        return;
    }
    platform::SaveFileRequest request;
    request.caption = kExportCaption;
    request.proposed = ProposalBeside(fileName_, transactions ? "Transaktionen" : "Posten", ".csv");
    request.filter = "CSV-Dateien (*.csv)";
    request.extension = ".csv";
    request.askBeforeReplacing = true;
    const auto target = host().SaveFileDialog(this, request);
    if (!target) return;

    const ExportFormat format =
        choice.International() ? ExportFormat::International : ExportFormat::German;
    const std::vector<ExportRow> rows =
        transactions
            ? TransactionRows(content.transactions, state_.data.currencies, format)
            : PositionRows(content.portfolio.positions,
                           Valuation(state_.data.currencies, content.portfolio.header), format);
    // Whole or not at all: a spreadsheet the user already had stays as it
    // was when the disk is full.
    if (!WriteExportFile(*target, rows, format)) {
        Message("Die Datei " + *target + " konnte nicht geschrieben werden.", kExportCaption,
                Icon::Stop);
        return;
    }
    Message("Es wurden " + std::to_string(rows.size() - 1) +
                (transactions ? " verkaufte Posten" : " Wertpapierposten") + " in die Datei " +
                *target + " exportiert.",
            kExportCaption, Icon::Information);
}

}  // namespace falbrix::shell
