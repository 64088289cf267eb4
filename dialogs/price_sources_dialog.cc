/*
 * Keeps a working copy of the price sources, symbols and rate addresses, which the buttons change
 * in memory, and stores it through Write when OK is pressed. SetupWindow fills the copy from the
 * folder archive. Each edit ends in ShowSources or ShowPositions, so list line and vector index
 * stay the same number, and the handlers use the selected line directly as an index. Test works on
 * this copy too, so a source can be tried before it is stored. Deletions and changed symbols are
 * collected separately, because Write needs to know them apart from what the lists now show.
 */
#include "dialogs/price_sources_dialog.h"

#include <utility>

#include "arithmetic/portfolio_history.h"
#include "dialogs/source_entry_dialog.h"
#include "platform/progress_dialog.h"

namespace falbrix::dialogs {

namespace {

constexpr const char* kCaption = "Kursquellen";
constexpr const char* kTestCaption = "Kursquelle testen";

std::string SourceLine(const PriceSourceEntry& source) {
    return source.name + (source.active ? " (aktiv): " : " (nicht aktiv): ") + source.urlTemplate;
}

std::string PositionLine(const HeldSecurity& security) {
    std::string line = security.title + " (" + security.keys.wkn + ")";
    if (!security.keys.isin.empty()) line += " " + security.keys.isin;
    return line + ", Symbol: " + (security.keys.symbol.empty() ? "keines" : security.keys.symbol);
}

// Cuts spaces and tabs at both ends: for "  ABC " first is 2, the last kept character is at 4, and
// 4 - 2 + 1 = 3 characters remain. Text of blanks alone returns early, since substr from npos
// would throw.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The archives, the fetcher, the portfolio content and the currency table are only pointed or
// referred to and must outlive the dialog. The positions and ISINs are the dialog's own, so a
// symbol set here does not reach the caller's list.
PriceSourcesDialog::PriceSourcesDialog(platform::Host& host, platform::Window* owner,
                                       Archives archives, std::vector<HeldSecurity> held,
                                       const Fetcher& fetcher,
                                       std::map<std::string, std::string> isins,
                                       const PortfolioFileContent& content,
                                       const CurrencyTable& currencies)
    : Window(host, "QUELLEN", owner),
      archives_(archives),
      held_(std::move(held)),
      fetcher_(fetcher),
      isins_(std::move(isins)),
      content_(content),
      currencies_(currencies) {}

// Both functions hold the dialog by reference, so the returned turns must not be used after it is
// gone.
FetchTurns FetchTurnsOf(platform::ProgressDialog& dialog) {
    FetchTurns turns;
    turns.turn = [&dialog](std::size_t done, std::size_t all, const std::string& current) {
        return dialog.Report(static_cast<long long>(done), static_cast<long long>(all), current);
    };
    turns.wait = [&dialog] { return dialog.Wait(); };
    return turns;
}

void PriceSourcesDialog::SetupWindow() {
    settings_ = ReadInternetSettings(archives_.folder);
    // Without a folder archive the source list starts empty.
    if (archives_.folder) sources_ = archives_.folder->Sources();
    SetText(kEcbDaily, settings_.ecbDaily);
    SetText(kEcbHistory, settings_.ecbHistory);
    ShowSources(sources_.empty() ? -1 : 0);
    ShowPositions(held_.empty() ? -1 : 0);
}

// Rebuilds the whole list; selected must be an index into sources_, or -1 when it is empty.
void PriceSourcesDialog::ShowSources(int selected) {
    std::vector<std::string> lines;
    for (const PriceSourceEntry& source : sources_) lines.push_back(SourceLine(source));
    SetLines(kSources, std::move(lines));
    Select(kSources, selected);
}

void PriceSourcesDialog::ShowPositions(int selected) {
    std::vector<std::string> lines;
    for (const HeldSecurity& security : held_) lines.push_back(PositionLine(security));
    SetLines(kPositions, std::move(lines));
    Select(kPositions, selected);
    // The symbol field follows the selection; -1 empties it and must not be used as an index.
    SetText(kSymbol, selected >= 0 ? held_[static_cast<std::size_t>(selected)].keys.symbol : "");
}

void PriceSourcesDialog::SelectionChanged(int id) {
    if (id == kPositions) {
        const int selected = Selection(kPositions);
        SetText(kSymbol,
                selected >= 0 ? held_[static_cast<std::size_t>(selected)].keys.symbol : "");
    }
}

void PriceSourcesDialog::Command(int id) {
    switch (id) {
        case kNew:
            NewSource();
            break;
        case kChange:
            ChangeSource();
            break;
        case kDelete:
            DeleteSource();
            break;
        case kSetSymbol:
            SetSymbol();
            break;
        case kTest:
            Test();
            break;
        default:
            break;
    }
}

void PriceSourcesDialog::NewSource() {
    PriceSourceEntry source;
    SourceEntryDialog entry(host(), this, source);
    if (host().RunModal(entry) != platform::kIdOk) return;
    // Added at the end, so a new source is asked after the existing ones.
    sources_.push_back(std::move(source));
    ShowSources(static_cast<int>(sources_.size()) - 1);
}

void PriceSourcesDialog::ChangeSource() {
    const int selected = Selection(kSources);
    if (selected < 0) {
        Message("Bitte wählen Sie eine Kursquelle.", kCaption, platform::Icon::Exclamation);
        return;
    }
    // The entry dialog gets a copy, so cancelling it leaves the list as it was.
    PriceSourceEntry source = sources_[static_cast<std::size_t>(selected)];
    SourceEntryDialog entry(host(), this, source);
    if (host().RunModal(entry) != platform::kIdOk) return;
    sources_[static_cast<std::size_t>(selected)] = std::move(source);
    ShowSources(selected);
}

void PriceSourcesDialog::DeleteSource() {
    const int selected = Selection(kSources);
    if (selected < 0) {
        Message("Bitte wählen Sie eine Kursquelle.", kCaption, platform::Icon::Exclamation);
        return;
    }
    const auto at = sources_.begin() + selected;
    if (Message("Die Kursquelle " + at->name + " löschen?", kCaption, platform::Icon::Question,
                platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    // Id 0 marks a source that was never stored, so there is nothing to delete in the archive. The
    // id is taken before the erase, which invalidates the iterator.
    if (at->id != 0) deleted_.push_back(at->id);
    sources_.erase(at);
    // The selection stays on the same line, now the following source, or moves up when the last
    // line went: deleting index 2 of three leaves two, and min(2, 1) selects 1.
    ShowSources(sources_.empty() ? -1 : std::min(selected, static_cast<int>(sources_.size()) - 1));
}

void PriceSourcesDialog::SetSymbol() {
    const int selected = Selection(kPositions);
    if (selected < 0) {
        Message("Bitte wählen Sie eine Position.", kCaption, platform::Icon::Exclamation);
        return;
    }
    HeldSecurity& security = held_[static_cast<std::size_t>(selected)];
    security.keys.symbol = Trimmed(Text(kSymbol));
    // Keyed by WKN, so setting a symbol twice leaves one entry with the last value. An emptied
    // field is recorded as well, as an empty symbol.
    changedSymbols_[security.keys.wkn] = security.keys.symbol;
    ShowPositions(selected);
}

void PriceSourcesDialog::Test() {
    const int source = Selection(kSources), position = Selection(kPositions);
    if (source < 0 || position < 0) {
        Message("Bitte wählen Sie eine Kursquelle und eine Position.", kTestCaption,
                platform::Icon::Exclamation);
        return;
    }
    const PriceSourceEntry& chosen = sources_[static_cast<std::size_t>(source)];
    const HeldSecurity& security = held_[static_cast<std::size_t>(position)];
    // A source that cannot be asked for the position says so without a fetch.
    if (const std::string missing = MissingKeyText(chosen.urlTemplate, security.keys);
        HasPlaceholder(chosen.urlTemplate) && !missing.empty()) {
        Message(SourceRowText(chosen, &security, missing), kTestCaption,
                platform::Icon::Information);
        return;
    }
    // Filled by the job through its reference capture and shown once the progress dialog has
    // closed.
    std::string answer;
    platform::ProgressDialog progress(
        host(), this, kTestCaption, "Abfragen", [&](platform::ProgressDialog& dialog) {
            answer = TestPriceSource(fetcher_, settings_.fetch, chosen, security, content_,
                                     currencies_, isins_, FetchTurnsOf(dialog));
        });
    host().RunModal(progress);
    Message(answer, kTestCaption, platform::Icon::Information);
}

void PriceSourcesDialog::Ok() {
    const std::string daily = Trimmed(Text(kEcbDaily)), history = Trimmed(Text(kEcbHistory));
    for (const std::string* address : {&daily, &history}) {
        if (!IsWebAddress(*address)) {
            Message("Die Adressen der EZB müssen mit https:// (oder http://) beginnen.", kCaption,
                    platform::Icon::Exclamation);
            return;
        }
    }
    // Only an address that was changed to plain http needs confirming; one that was already stored
    // that way is not asked about again. A refusal returns before settings_ is touched.
    for (const auto& [address, before] :
         {std::pair{&daily, &settings_.ecbDaily}, std::pair{&history, &settings_.ecbHistory}})
        if (IsPlainHttp(*address) && *address != *before &&
            !ConfirmPlainHttp(*this, *address, kCaption))
            return;
    settings_.ecbDaily = daily;
    settings_.ecbHistory = history;
    if (!Write()) return;
    EndDialog(platform::kIdOk);
}

// Stores everything, or shows the reason and returns false, which keeps the dialog open with its
// edits.
bool PriceSourcesDialog::Write() {
    PriceArchive* folder = archives_.folder;
    PriceArchive* identifiers = archives_.identifiers;
    bool sourcesWritten = false;
    // The reason is read before the rollback, so that the message speaks of the step that failed.
    const auto fail = [&](PriceArchive& archive) {
        const std::string reason = archive.LastError();
        archive.Rollback();
        // The symbols go last, into another archive: the sources may already be in.
        Message(ArchiveUnwritableText(reason) +
                    (sourcesWritten ? ". Die Kursquellen sind gespeichert, die Symbole nicht."
                                    : ". Es wurde nichts geändert."),
                kCaption, platform::Icon::Stop);
        return false;
    };
    // New sources get their ids only once everything is written.
    std::vector<PriceSourceEntry> written = sources_;
    if (folder) {
        if (!folder->Begin()) return fail(*folder);
        // After the first failure the short circuit skips the remaining steps, and the commit
        // below is not tried.
        bool ok = true;
        for (std::int64_t id : deleted_) ok = ok && folder->DeleteSource(id);
        for (PriceSourceEntry& source : written) ok = ok && folder->PutSource(source);
        ok = ok && folder->PutSetting(internet_setting::kEcbDaily, settings_.ecbDaily) &&
             folder->PutSetting(internet_setting::kEcbHistory, settings_.ecbHistory);
        // When one archive serves both purposes, the symbols join this transaction and stand or
        // fall with the sources.
        if (identifiers == folder)
            for (const auto& [wkn, symbol] : changedSymbols_)
                ok = ok && folder->AssignSymbol(wkn, symbol);
        if (!ok || !folder->Commit()) return fail(*folder);
        // From here the list carries the stored ids and no pending deletions, so another OK after
        // a failed symbol write starts from what is already stored.
        sources_ = std::move(written);
        deleted_.clear();
        sourcesWritten = true;
    }
    // A separate archive needs its own transaction, opened only when there are symbols to write.
    if (identifiers && identifiers != folder && !changedSymbols_.empty()) {
        if (!identifiers->Begin()) return fail(*identifiers);
        bool ok = true;
        for (const auto& [wkn, symbol] : changedSymbols_)
            ok = ok && identifiers->AssignSymbol(wkn, symbol);
        if (!ok || !identifiers->Commit()) return fail(*identifiers);
    }
    return true;
}

}  // namespace falbrix::dialogs
