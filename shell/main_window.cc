#include "shell/main_window.h"

#include <algorithm>
#include <filesystem>

#include "arithmetic/euro.h"
#include "arithmetic/save_load.h"
#include "arithmetic/totals.h"
#include "arithmetic/valuation.h"
#include "arithmetic/year_end.h"
#include "data/portfolio_file.h"
#include "dialogs/euro_changeover.h"
#include "shell/access_code.h"
#include "shell/list_lines.h"

namespace falbrix::shell {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

constexpr const char* kDataChanged = "Die Daten wurden geändert !!!";
constexpr const char* kNoPositions = "Keine Wertpapiere im Depot!";
constexpr const char* kNoTransactions = "Keine Transaktionen im Depot!";
constexpr const char* kFileMask = "*.fbq";

// The extension test ignores case, as the old lower-cased paths made it do;
// the path itself keeps its case, which Linux file systems distinguish.
bool HasPortfolioExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".fbq";
}

}  // namespace

enum class Needs { Nothing, Positions, Transactions };
// What a command does once its dialog has closed, whatever the dialog's result.
enum After : unsigned {
    kNothing = 0,
    kRefill = 1,
    kSetModified = 2,
    kSelectCurrent = 4,  // the list line of the position cursor (a dialog may step it)
};

struct MainWindow::CommandSpec {
    int menuId;
    int buttonId;  // 0: menu only
    Needs needs;
    const char* caption;           // of the "nothing there" message
    bool cursorToSelection;        // the dialog gets the selected position
    void (MainWindow::*action)();  // nullptr: its dialog is not built yet
    unsigned after;
};

// Every menu item and picture button. Commands whose dialogs come later
// already check what they need, so an empty portfolio answers the same way.
const MainWindow::CommandSpec* MainWindow::FindCommand(int id) {
    static const CommandSpec kCommands[] = {
        {101, 22, Needs::Nothing, nullptr, false, &MainWindow::Load, kNothing},
        {102, 21, Needs::Nothing, nullptr, false, &MainWindow::Save, kNothing},
        {103, 0, Needs::Nothing, nullptr, false, &MainWindow::ChangeAccessCode, kNothing},
        {104, 0, Needs::Nothing, nullptr, false, &MainWindow::NewPortfolio, kNothing},
        {106, 0, Needs::Nothing, nullptr, false, &MainWindow::Info, kNothing},
        {24340, 23, Needs::Nothing, nullptr, false, &MainWindow::Exit, kNothing},
        // The buy loop refills and marks after each dialog, before its question.
        {201, 25, Needs::Nothing, nullptr, false, &MainWindow::Buy, kNothing},
        {202, 24, Needs::Positions, "Wertpapiere verkaufen", true, &MainWindow::Sell,
         kRefill | kSetModified},
        {203, 28, Needs::Positions, "Kurse aktualisieren", false, &MainWindow::NewPrices,
         kRefill | kSetModified},
        {211, 0, Needs::Positions, "Kurse importieren", false, &MainWindow::ImportPrices, kRefill},
        // Marks the portfolio modified itself, when a price was booked.
        {212, 0, Needs::Positions, "Kurse aus dem Internet aktualisieren", false,
         &MainWindow::UpdatePricesFromInternet, kRefill},
        {204, 27, Needs::Positions, "Wertpapiere Einzelauswertung", true,
         &MainWindow::PositionAnalysis, kSelectCurrent},
        {205, 0, Needs::Positions, "Einnahmen und Ausgaben", true, &MainWindow::IncomeAndExpenses,
         kRefill | kSetModified},
        {208, 0, Needs::Positions, "Kursziel ändern", true, &MainWindow::ChangeTargetPrice,
         kRefill | kSetModified},
        {209, 26, Needs::Positions, "Wertpapiere editieren", true, &MainWindow::EditPosition,
         kRefill | kSetModified},
        {302, 30, Needs::Positions, "Wertpapierposten löschen", true, &MainWindow::DeletePosition,
         kRefill | kSetModified},
        {210, 0, Needs::Positions, "Wertpapiere Zusammenfassen", false, &MainWindow::MergePositions,
         kRefill | kSetModified},
        {303, 0, Needs::Nothing, nullptr, false, &MainWindow::Capital, kSetModified},
        {304, 34, Needs::Positions, "Gewinn-/Verlustbilanz drucken", false,
         &MainWindow::PrintPortfolioReport, kNothing},
        {305, 0, Needs::Positions, "Gewinn-/Verlustbilanz drucken", false,
         &MainWindow::SavePortfolioReportPdf, kNothing},
        {306, 0, Needs::Nothing, nullptr, false, &MainWindow::DepotFees, kSetModified},
        {307, 0, Needs::Nothing, nullptr, false, &MainWindow::MasterData, kSetModified},
        {308, 0, Needs::Nothing, nullptr, false, &MainWindow::YearEnd, kNothing},
        {309, 0, Needs::Nothing, nullptr, false, &MainWindow::UpdateRates, kRefill},
        {310, 0, Needs::Nothing, nullptr, false, &MainWindow::ImportRates, kRefill},
        {311, 0, Needs::Nothing, nullptr, false, &MainWindow::Export, kNothing},
        {314, 0, Needs::Nothing, nullptr, false, &MainWindow::UpdateRatesFromInternet, kRefill},
        // An empty portfolio shows its notice in the window.
        {312, 36, Needs::Nothing, nullptr, false, &MainWindow::Charts, kNothing},
        // Likewise; an archive that cannot be read is named in a message instead.
        {313, 0, Needs::Nothing, nullptr, false, &MainWindow::Performance, kNothing},
        // Marks the portfolio modified itself, when a sale was undone.
        {401, 0, Needs::Nothing, nullptr, false, &MainWindow::ViewTransactions, kRefill},
        {402, 0, Needs::Transactions, "Transaktionen löschen", false,
         &MainWindow::DeleteTransactions, kRefill | kSetModified},
        {403, 0, Needs::Transactions, "Transaktionen drucken", false,
         &MainWindow::PrintTransactionReport, kNothing},
        {404, 0, Needs::Transactions, "Transaktionen drucken", false,
         &MainWindow::SaveTransactionReportPdf, kNothing},
        {501, 0, Needs::Nothing, nullptr, false, &MainWindow::PrinterSetup, kNothing},
        // Marks the portfolio modified itself, when its header changed.
        {502, 0, Needs::Nothing, nullptr, false, &MainWindow::PortfolioSettings, kRefill},
        {503, 0, Needs::Nothing, nullptr, false, &MainWindow::ProgramSettings, kNothing},
        {504, 0, Needs::Nothing, nullptr, false, &MainWindow::PriceSources, kNothing},
        {601, 35, Needs::Nothing, nullptr, false, &MainWindow::Help, kNothing},
        {602, 0, Needs::Nothing, nullptr, false, &MainWindow::HelpOnHelp, kNothing},
        {0, 20, Needs::Nothing, nullptr, false, &MainWindow::Balance, kNothing},
        {0, 29, Needs::Nothing, nullptr, false, &MainWindow::Sums, kNothing},
    };
    for (const CommandSpec& c : kCommands)
        if ((c.menuId != 0 && c.menuId == id) || (c.buttonId != 0 && c.buttonId == id)) return &c;
    return nullptr;
}

MainWindow::MainWindow(platform::Host& host, ProgramState& state)
    : Window(host, MainTemplateFor(state.data.settings.FontSize)), state_(state) {
    SetLimit(id::kHeader, 80);
    SetLimit(id::kFileName, 79);
}

void MainWindow::SetupWindow() {
    host().ShowStartPicture(*this, "Logo", 2000);
    SetChecked(id::kViewPurchase, true);
    ShowFileName();
    RefreshList();
    modified_ = false;
}

void MainWindow::WindowShown() {
    if (!startFile_.empty()) LoadFile(std::exchange(startFile_, {}), fileName_);
}

void MainWindow::Cancel() {
    // Escape does not close the main window.
}

void MainWindow::ShowHeader() {
    SetText(id::kHeader, ListHeader(viewMode_));
}

void MainWindow::ShowFileName() {
    SetText(id::kFileName, fileName_);
}

void MainWindow::RefreshList() {
    const int remembered = Selection(id::kList);
    PositionList& positions = state_.data.content.portfolio.positions;
    const Valuation valuation(state_.data.currencies, state_.data.content.portfolio.header);
    ShowHeader();
    SetLines(id::kList, ListLines(positions, viewMode_, valuation));
    if (positions.Empty()) return;
    MoveCursorTo(remembered);
    Select(id::kList, positions.Current());
}

void MainWindow::MoveCursorTo(int index) {
    PositionList& positions = state_.data.content.portfolio.positions;
    Position buffer;
    positions.First(buffer);
    for (int i = 0; i < index; ++i)
        if (!positions.Next(buffer)) break;
}

bool MainWindow::Precondition(const CommandSpec& command) {
    if (command.needs == Needs::Positions && state_.data.content.portfolio.positions.Empty()) {
        Message(kNoPositions, command.caption, Icon::Exclamation);
        return false;
    }
    if (command.needs == Needs::Transactions && state_.data.content.transactions.Empty()) {
        Message(kNoTransactions, command.caption, Icon::Exclamation);
        return false;
    }
    return true;
}

void MainWindow::Command(int id) {
    if (id >= id::kViewPurchase && id <= id::kViewChange) {
        viewMode_ = id - id::kViewPurchase;
        RefreshList();
        return;
    }
    const CommandSpec* command = FindCommand(id);
    if (!command || !Precondition(*command)) return;
    if (!command->action) return;  // the dialog of this command comes later
    if (command->cursorToSelection) MoveCursorTo(Selection(id::kList));
    (this->*command->action)();
    if (command->after & kSetModified) modified_ = true;
    if (command->after & kRefill) RefreshList();
    if (command->after & kSelectCurrent)
        Select(id::kList, state_.data.content.portfolio.positions.Current());
}

bool MainWindow::ConfirmDiscard(const char* question) {
    return Message(question, kDataChanged, Icon::Question, Buttons::YesNo) == Answer::Yes;
}

bool MainWindow::CanClose() {
    return !modified_ || ConfirmDiscard("Wollen Sie das Programm trotzdem beenden?");
}

// Two windows on one file would overwrite each other's work at the second
// save. The file this window holds asks nothing.
bool MainWindow::DespiteOtherWindow(const std::string& path, const char* verb, FileLock& lock) {
    if (lock_.Holds(path) || lock.Acquire(path) != FileLock::Result::kHeldElsewhere) return true;
    return Message("Die Datei " + path +
                       " ist bereits in einem anderen Falbrix-Fenster geöffnet. " + "Trotzdem " +
                       verb + "?",
                   "Datei bereits geöffnet", Icon::Question, Buttons::YesNo) == Answer::Yes;
}

void MainWindow::ResetPortfolio() {
    state_.data.content = PortfolioFileContent{};
    state_.key.Clear();
    History().StartPortfolio({});
}

PortfolioHistory& MainWindow::History() {
    state_.history.SetFolderArchive(ArchivePathBeside(state_.data.config.CurrencyFile()));
    return state_.history;
}

void MainWindow::Load() {
    if (modified_ && !ConfirmDiscard("Wollen Sie trotzdem eine neue Datei laden?")) return;
    const std::string previous = fileName_;
    fileName_ = kFileMask;
    const auto chosen = host().OpenFileDialog(this, "Datei öffnen", fileName_);
    if (!chosen) return;  // the name stays the mask
    LoadFile(*chosen, previous);
}

void MainWindow::LoadFile(const std::string& path, const std::string& previousName) {
    // A load that fails keeps the portfolio and the name of the file it came
    // from, so that a later save cannot overwrite the refused file with it.
    const auto refuse = [&](const char* text, const char* caption) {
        fileName_ = previousName;
        Message(text, caption, Icon::Stop);
    };
    if (!HasPortfolioExtension(path))
        return refuse("Die angegebene Datei ist keine Depot-Datei !!!", "Datei-Fehler");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return refuse("Die angegebene Datei existiert nicht !!!", "Datei-Fehler");
    FileLock lock;
    if (!DespiteOtherWindow(path, "öffnen", lock)) {
        fileName_ = previousName;
        return;
    }
    // The code is asked with PASSW: for a sealed file before anything of it
    // is read, for an old protected one after the read.
    class AskedCode : public CodeSource {
      public:
        explicit AskedCode(MainWindow& window) : window_(window) {}
        std::optional<std::string> Code() override {
            return AskAccessCode(window_.host(), &window_, "Bitte geben Sie das Passwort ein.");
        }

      private:
        MainWindow& window_;
    } asked(*this);
    // Prepared here, not by the open: a portfolio changed to the Euro on
    // loading must be prepared with its figures already in Euro.
    PortfolioFileContent fresh;
    SessionKey key;
    std::vector<std::uint8_t> ownArchive;
    OpenRequest request{state_.data.settings.DataVersion, nullptr, &asked, &key};
    request.ownArchive = &ownArchive;
    const OpenResult opened = OpenPortfolio(path, request, fresh);
    switch (opened.outcome) {
        case OpenOutcome::kOpened:
            break;
        case OpenOutcome::kUnreadable:
            return refuse(
                "Achtung, die angegebene Datei ist mit der Version 1.0 nicht kompatibel !",
                "Dateifehler");
        case OpenOutcome::kCodeUnavailable:
            return refuse(
                "Der Zugangscode konnte nicht geprüft werden. Das Depot wurde nicht geladen.",
                "Datei-Fehler");
        case OpenOutcome::kWrongCode:
            // Nothing of the protected file stays, not even its name: a save
            // must not overwrite it with the empty portfolio.
            ResetPortfolio();
            lock_.Release();
            modified_ = false;
            fileName_ = kFileMask;
            ShowFileName();
            RefreshList();
            Message("Der eingegebene Code war falsch !!! Das Depot wurde nicht geladen.",
                    "Eingabe-Fehler", Icon::Stop);
            return;
    }
    const bool converted = OfferEuroOnLoad(fresh);
    OfferEuroTableOnLoad(fresh);
    PrepareLoadedPortfolio(fresh.portfolio, state_.data.currencies);
    state_.data.content = std::move(fresh);
    state_.key = std::move(key);
    const std::optional<std::string> ownProblem = History().StartPortfolio(
        std::filesystem::absolute(path).lexically_normal().string(), std::move(ownArchive));
    if (!lock_.Holds(path)) lock_ = std::move(lock);  // none when opened anyway
    fileName_ = path;
    modified_ = converted;  // the file still holds the old currency
    RefreshList();
    ShowFileName();
    if (ownProblem)
        Message("Das Kursarchiv dieses Depots kann nicht gelesen werden: " + *ownProblem +
                    ". Es bleibt unverändert in der Datei.",
                "Kursarchiv", Icon::Exclamation);
}

bool MainWindow::OfferEuroOnLoad(PortfolioFileContent& content) {
    // Another portfolio of the folder changed the shared table; this one
    // would otherwise be valued in old units against rates in Euro.
    const std::string trade = content.portfolio.header.TradeCurrency();
    const auto rate = OfficialRate(trade);
    if (!rate || trade == kEuroCode || !dialogs::TableInEuro(state_.data.currencies)) return false;
    if (Message(dialogs::EuroQuestion(trade, *rate, true), dialogs::kEuroCaption, Icon::Question,
                Buttons::YesNo) != Answer::Yes)
        return false;
    ConvertToEuro(content, *rate);
    return true;
}

void MainWindow::OfferEuroTableOnLoad(const PortfolioFileContent& content) {
    // A portfolio in Euro where the folder's table is still in DM or ÖS (a
    // fresh folder starts with the DM table) would value its foreign
    // positions at rates in old units.
    if (content.portfolio.header.TradeCurrency() == kEuroCode) OfferEuroTable();
}

void MainWindow::OfferEuroTable() {
    CurrencyTable& table = state_.data.currencies;
    const std::string home = table.Code(0);
    const auto rate = OfficialRate(home);
    if (!rate) return;
    if (Message(dialogs::EuroTableQuestion(home, *rate), dialogs::kEuroCaption, Icon::Question,
                Buttons::YesNo) != Answer::Yes)
        return;
    if (ConvertCurrencyTableToEuro(table, *rate, home)) SaveCurrencies();
}

void MainWindow::Save() {
    const auto chosen = host().SaveFileDialog(this, "Datei speichern als...", fileName_);
    if (!chosen) return;
    std::filesystem::path target(*chosen);
    if (!HasPortfolioExtension(target)) target.replace_extension(".fbq");
    FileLock probe;
    if (!DespiteOtherWindow(target.string(), "speichern", probe)) return;
    probe.Release();  // the window's own lock is taken on the file the save leaves
    const HistorySave saved = SaveProgramPortfolio(state_, target.string());
    if (!saved.written) {
        Message("Achtung, die Datei " + target.string() +
                    " konnte nicht geschrieben werden !!! Die Daten wurden nicht gespeichert.",
                "Datei-Fehler", Icon::Stop);
        return;
    }
    // The file is saved; what the archive could not take is said, not hidden.
    if (!saved.archiveError.empty())
        Message("Das Depot wurde gespeichert. " + ArchiveUnwritableText(saved.archiveError) + ".",
                "Kursarchiv", Icon::Exclamation);
    // The save replaced the file, and the lock stayed on the old one.
    if (lock_.Acquire(target.string()) != FileLock::Result::kLocked) lock_.Release();
    fileName_ = target.string();
    ShowFileName();
    modified_ = false;
}

void MainWindow::NewPortfolio() {
    if (modified_ && !ConfirmDiscard("Wollen Sie trotzdem eine neue Datei anlegen?")) return;
    ResetPortfolio();
    // The new portfolio is kept in the currency of the folder's table, so
    // that its purchases are booked at rates of its own currency; a table
    // still in DM or ÖS is offered the Euro first.
    OfferEuroTable();
    if (const auto home = TradeCurrencyOfTable(state_.data.currencies))
        state_.data.content.portfolio.header.SetTradeCurrency(*home);
    Message("Es wurde soeben ein neues Depot angelegt.", "Depot neu anlegen", Icon::Information);
    modified_ = false;
    RefreshList();
}

void MainWindow::ChangeAccessCode() {
    PortfolioHeader& header = state_.data.content.portfolio.header;
    if (header.AccessPrompt() != 1) {
        Message("Bitte aktivieren Sie die Passwortabfrage im \"Einstellungen-Menu\"!",
                "Die Passwortabfrage ist nicht aktiviert.", Icon::Stop);
        return;
    }
    if (header.AccessCodeBytes() != kDefaultAccessCode) {
        std::string old =
            AskAccessCode(host(), this, "Bitte geben Sie zuerst das alte Passwort an.");
        const CodeCheck check = CheckAccessCode(old, header.AccessCodeBytes());
        WipeCode(old);
        if (check == CodeCheck::Unavailable) return CodeNotSet();
        if (check == CodeCheck::Failed) return;
    }
    // An empty code would protect nothing: its entry asks again.
    std::string first = AskAccessCode(host(), this, "Bitte geben Sie das neue Passwort an.", true);
    std::string second = AskAccessCode(host(), this, "Bitte zur Sicherheit noch einmal.");
    const bool same = first == second;
    WipeCode(second);
    if (!same) {
        WipeCode(first);
        Message(
            "Fehler !! Es wurde kein neues Passwort übernommen. Sie müssen die Prozedur widerholen",
            "Die Passworte stimmen nicht überein !!!", Icon::Stop);
        return;
    }
    const auto stored = StoredAccessCode(first);
    // The next save seals with the new code's key, under a fresh salt; the
    // default removes the code.
    const bool kept = stored && (first == kDefaultAccessCode || state_.key.Derive(first));
    WipeCode(first);
    if (!kept) return CodeNotSet();
    if (*stored == kDefaultAccessCode) state_.key.Clear();
    header.SetAccessCodeBytes(*stored);
    Message("Das neue Passwort wurde übernommen.", "Die Passworte stimmen überein.",
            Icon::Information);
}

// The code could not be hashed or checked: the old one stays.
void MainWindow::CodeNotSet() {
    Message("Der Zugangscode konnte nicht gesetzt werden.", "Zugangscode ändern", Icon::Stop);
}

void MainWindow::Info() {
    platform::Window about(host(), "ABOUT", this);
    host().RunModal(about);
}

void MainWindow::Exit() {
    if (CanClose()) host().CloseWindow(*this);
}

void MainWindow::PrinterSetup() {
    host().PrinterSetup(this);
}

void MainWindow::Help() {
    host().ShowHelp(this, "Falbrix.hlp");
}

void MainWindow::HelpOnHelp() {
    host().ShowHelp(this, "WINHELP.HLP");
}

void MainWindow::YearEnd() {
    Portfolio& portfolio = state_.data.content.portfolio;
    const std::string caption(kYearEndCaption);
    if (portfolio.positions.Empty()) {
        Message(std::string(kYearEndNoPositions), caption, Icon::Exclamation);
        return;
    }
    Message(std::string(kYearEndWarning), caption, Icon::Exclamation);
    if (Message(std::string(kYearEndQuestion), caption, Icon::Question, Buttons::YesNo) !=
        Answer::Yes)
        return;
    YearEndReset(portfolio, state_.data.currencies);
    Message(YearEndDoneMessage(portfolio.header.Capital()), caption, Icon::Information);
    modified_ = true;
}

}  // namespace falbrix::shell
