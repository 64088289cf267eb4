// The main window: menu, picture buttons, the four views of the portfolio
// list and the status line, and the commands behind them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "arithmetic/price_import.h"
#include "data/file_lock.h"
#include "platform/window.h"
#include "shell/program.h"

namespace falbrix::shell {

// Control ids of the main window templates.
namespace id {
inline constexpr int kList = 3000;
inline constexpr int kHeader = 3001;
inline constexpr int kFileName = 3002;
inline constexpr int kViewPurchase = 3050;  // .. 3053
inline constexpr int kViewChange = 3053;
}  // namespace id

// A price file of this many rows or more takes about a second to import,
// one of this many bytes a noticeable while to read: each runs in the
// progress dialog.
inline constexpr std::size_t kProgressRows = 500000;
inline constexpr std::uintmax_t kProgressBytes = std::uintmax_t{8} << 20;

// The file proposed for something written from a portfolio (a report, an
// export): beside the portfolio file and named after it, or in the working
// directory while no file is loaded.
std::string ProposalBeside(const std::string& fileName, const char* name, const char* extension);

// A summary's lines as the text of one message box.
std::string JoinLines(const std::vector<std::string>& lines);

class MainWindow : public platform::Window {
  public:
    MainWindow(platform::Host& host, ProgramState& state);

    int ViewMode() const { return viewMode_; }
    bool Modified() const { return modified_; }
    const std::string& FileName() const { return fileName_; }

    // Rebuilds the header and every line for the current view and selects
    // the line of the list cursor, keeping the selection where it was.
    void RefreshList();
    void ShowHeader();
    void ShowFileName();

    // The load sequence from the chosen path on; previousName is the file
    // name to keep when the load is refused.
    void LoadFile(const std::string& path, const std::string& previousName);

    bool CanClose() override;

    // A file to load once the window is shown.
    void SetStartFile(std::string path) { startFile_ = std::move(path); }

  protected:
    void SetupWindow() override;
    void WindowShown() override;
    void Command(int id) override;
    void Cancel() override;

  private:
    struct CommandSpec;
    static const CommandSpec* FindCommand(int id);
    bool Precondition(const CommandSpec& command);
    // First, then Next `index` times: the cursor on that line, or on the last
    // one when the list is shorter; no Next for -1 or 0.
    void MoveCursorTo(int index);

    void Load();
    void Save();
    void ChangeAccessCode();
    void CodeNotSet();
    void NewPortfolio();
    void Info();
    void Exit();
    void PrinterSetup();
    // The printed reports, on paper through the print dialog or as PDF files
    // (print_commands.cc).
    enum class ReportKind { Portfolio, Transactions };
    void PrintReport(ReportKind kind, bool toPdf);
    void PrintPortfolioReport() { PrintReport(ReportKind::Portfolio, false); }
    void PrintTransactionReport() { PrintReport(ReportKind::Transactions, false); }
    void SavePortfolioReportPdf() { PrintReport(ReportKind::Portfolio, true); }
    void SaveTransactionReportPdf() { PrintReport(ReportKind::Transactions, true); }
    void Help();
    void HelpOnHelp();
    void YearEnd();

    // Entry commands (entry_commands.cc).
    void Buy();
    void Sell();
    void EditPosition();
    void NewPrices();
    void ChangeTargetPrice();
    void UpdateRates();
    void IncomeAndExpenses();
    void MergePositions();
    void DeletePosition();
    void Capital();
    void DepotFees();
    void MasterData();
    void PortfolioSettings();
    void ProgramSettings();
    // Files in and out (import_export_commands.cc).
    void ImportPrices();
    // The reading of a price file, in the progress dialog when it is large
    // (kCancelled when stopped there).
    PriceFile ReadPriceFileShown(const std::string& path, PriceReadOptions options = {});
    // One import of a read file into the portfolio and its archive (of the
    // rows of `onlyIsins` alone, when given); a file of kProgressRows rows
    // or more runs in the progress dialog.
    PriceImportSummary RunPriceImport(const PriceFile& file,
                                      const std::set<std::string>& onlyIsins = {});
    void ImportRates();
    void Export();
    // Prices and rates over the internet, and the sources they come from
    // (internet_commands.cc).
    void UpdatePricesFromInternet();
    void UpdateRatesFromInternet();
    void PriceSources();
    const Fetcher& InternetFetcher() const;
    // Writes the currency table to its file; a failure is reported.
    void SaveCurrencies();
    // At a load: a portfolio in Euro while the folder's table is still in an
    // old home currency; the table changes over after Ja.
    void OfferEuroTableOnLoad(const PortfolioFileContent& content);
    // Asks to change the folder's table over to the Euro while its row 0 is
    // a currency the Euro replaced; writes it after Ja.
    void OfferEuroTable();
    // Asks to change a loaded portfolio in a currency the Euro replaced when
    // the shared table is in Euro already; true when it was changed.
    bool OfferEuroOnLoad(PortfolioFileContent& content);

    // The book and the sales on screen (report_commands.cc).
    void Balance();
    void Charts();
    void Performance();
    void Sums();
    void PositionAnalysis();
    void ViewTransactions();
    void DeleteTransactions();

    // Replaces the portfolio with a new empty one.
    void ResetPortfolio();
    // The portfolio's history, its folder archive beside the currency file in use.
    PortfolioHistory& History();
    // The WKNs of every open and sold record, and the forgetting of the
    // dated bookings of those of `before` that no record has any more.
    std::set<std::string> RecordedWkns() const;
    void ForgetVanishedWkns(const std::set<std::string>& before);
    bool ConfirmDiscard(const char* question);
    // Whether a load or save of path (`verb`: "öffnen", "speichern") goes on
    // when another Falbrix window holds the file: the user is asked. lock
    // takes the file when no one held it.
    bool DespiteOtherWindow(const std::string& path, const char* verb, FileLock& lock);

    ProgramState& state_;
    int viewMode_ = 0;
    bool modified_ = false;
    std::string fileName_ = "*.fbq";
    std::string startFile_;
    FileLock lock_;  // on the file loaded or saved last, while no other process holds it
};

}  // namespace falbrix::shell
