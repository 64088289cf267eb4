// The main window's updates over the internet: the prices of the held
// securities from the price sources, the ECB's rates, both behind the
// progress dialog, and the dialog of the sources.
#include "arithmetic/access_code.h"
#include "arithmetic/internet_update.h"
#include "arithmetic/portfolio_history.h"
#include "dialogs/price_sources_dialog.h"
#include "platform/progress_dialog.h"
#include "shell/main_window.h"

namespace falbrix::shell {

using platform::Icon;

namespace {

constexpr const char* kPricesCaption = "Kurse aus dem Internet aktualisieren";
constexpr const char* kRatesCaption = "Währungskurse aus dem Internet";
constexpr const char* kSourcesCaption = "Kursquellen";

}  // namespace

const Fetcher& MainWindow::InternetFetcher() const {
    return state_.fetcher ? *state_.fetcher : Fetcher::OfProgram();
}

void MainWindow::UpdatePricesFromInternet() {
    // The sources are the folder's, shared by its portfolios; the prices go
    // where the portfolio keeps its own facts.
    PriceArchive* folder = History().Folder();
    PriceRequestPlan plan(folder ? folder->Sources() : std::vector<PriceSourceEntry>{},
                          HeldSecurities(state_.data.content, {History().Own(), folder}));
    if (plan.Sources().empty()) {
        Message(
            "Es ist keine aktive Kursquelle eingetragen. Kursquellen werden unter "
            "\"Einstellungen\", \"Kursquellen …\" eingetragen.",
            kPricesCaption, Icon::Exclamation);
        return;
    }
    const Fetcher& fetcher = InternetFetcher();
    if (!fetcher.Loaded()) {
        Message("Das Abrufmodul kann nicht geladen werden (" + fetcher.Error() + ").",
                kPricesCaption, Icon::Stop);
        return;
    }
    const InternetSettings settings = ReadInternetSettings(folder);
    std::string reason;
    PriceUpdateTarget target;
    target.content = &state_.data.content;
    target.currencies = &state_.data.currencies;
    target.archiving = History().ImportArchiving(state_.data.content.portfolio.header,
                                                 PriceOrigin::kInternet, &reason);

    PriceUpdateSummary summary;
    platform::ProgressDialog progress(
        host(), this, kPricesCaption, "Wertpapiere", [&](platform::ProgressDialog& dialog) {
            summary = falbrix::UpdatePrices(fetcher, settings.fetch, plan, target,
                                            dialogs::FetchTurnsOf(dialog));
        });
    host().RunModal(progress);
    if (summary.positionsPriced > 0) modified_ = true;
    std::vector<std::string> lines = PriceUpdateText(summary);
    if (!target.archiving.archive) lines.push_back(ArchiveUnwritableText(reason) + ".");
    Message(JoinLines(lines), kPricesCaption,
            summary.answered > 0 ? Icon::Information : Icon::Stop);
}

void MainWindow::UpdateRatesFromInternet() {
    const Fetcher& fetcher = InternetFetcher();
    if (!fetcher.Loaded()) {
        Message("Das Abrufmodul kann nicht geladen werden (" + fetcher.Error() + ").",
                kRatesCaption, Icon::Stop);
        return;
    }
    // Without an archive only the daily rates are worth fetching.
    std::string reason;
    PriceArchive* archive = History().FolderForWriting(&reason);
    const InternetSettings settings = ReadInternetSettings(archive);
    // The table's rates are home units per unit of its first row, as the
    // file import keeps them.
    CurrencyTable& table = state_.data.currencies;
    const std::string home = table.Code(0);
    RateUpdateSummary summary;
    platform::ProgressDialog progress(
        host(), this, kRatesCaption, "Dateien", [&](platform::ProgressDialog& dialog) {
            summary = falbrix::UpdateRates(fetcher, settings, table, home, archive,
                                           dialogs::FetchTurnsOf(dialog));
        });
    host().RunModal(progress);
    if (summary.applied) SaveCurrencies();
    std::vector<std::string> lines = RateUpdateText(summary, table);
    if (!archive) lines.push_back(ArchiveUnwritableText(reason) + ".");
    Message(JoinLines(lines), kRatesCaption, summary.applied ? Icon::Information : Icon::Stop);
}

void MainWindow::PriceSources() {
    std::string reason;
    PriceArchive* folder = History().FolderForWriting(&reason);
    if (!folder) {
        Message(ArchiveUnwritableText(reason) + ". Die Kursquellen können nicht bearbeitet werden.",
                kSourcesCaption, Icon::Stop);
        return;
    }
    const PortfolioHeader& header = state_.data.content.portfolio.header;
    PriceArchive* identifiers = History().ForPortfolio(header);
    dialogs::PriceSourcesDialog dialog(
        host(), this, {folder, identifiers},
        HeldSecurities(state_.data.content, {History().Own(), folder}), InternetFetcher(),
        History().IsinAssignments(), state_.data.content, state_.data.currencies);
    // A sealed portfolio's symbols live in its own archive, which only its
    // next save keeps.
    if (host().RunModal(dialog) == platform::kIdOk && dialog.SymbolsChanged() &&
        IsProtected(header))
        modified_ = true;
}

}  // namespace falbrix::shell
