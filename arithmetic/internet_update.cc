/*
 * Fetches security prices and euro exchange rates over the network and books them into the
 * portfolio, the currency table and, where there is one, the price archive. Price updates run in
 * rounds: the plan gives the requests of one source, BatchRun carries them out, and each answer is
 * parsed, booked and marked in the plan before the next source is asked, so later per-security
 * sources get requests just for what is still open. Rate updates are a single batch of one or two
 * files whose newest date goes into the table. Both work through the same callbacks for progress
 * and cancelling, and collect a summary that separate functions turn into German text lines. The
 * source test follows the price path for one security but books into a copy of the portfolio.
 */
#include "arithmetic/internet_update.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>
#include <unordered_map>

#include "arithmetic/euro.h"
#include "arithmetic/portfolio_history.h"
#include "data/dates.h"
#include "data/price_file.h"
#include "data/rates_file.h"

namespace falbrix {

namespace {

// A whole number of at least 1 and at most `most`.
std::optional<long long> PositiveSetting(PriceArchive& archive, const char* key, long long most) {
    // A setting that is absent and one that is unusable both give nullopt, so the caller keeps its
    // default in either case.
    const std::optional<std::string> text = archive.Setting(key);
    if (!text) return std::nullopt;
    long long n = 0;
    const char* end = text->data() + text->size();
    const auto [at, ec] = std::from_chars(text->data(), end, n);
    // The whole text has to be the number: "250" passes, while "250 ms", " 250", "+250", "0" and a
    // value too large for long long are all refused. Without the test of the end position "250 ms"
    // would count as 250.
    if (ec != std::errc{} || at != end || n < 1 || n > most) return std::nullopt;
    return n;
}

// An empty text is blank too, because the search then finds nothing and returns npos.
bool Blank(std::string_view value) {
    return value.find_first_not_of(" \t") == std::string_view::npos;
}

// The first line of the import's text for an answer that is no readable
// price list.
std::string FileErrorText(const PriceImportSummary& imported) {
    const std::vector<std::string> lines = PriceImportText(imported);
    return lines.empty() ? std::string() : lines.front();
}

// The lines of an import's notes: its text less the count and archive lines.
std::vector<std::string> NoteLines(const PriceImportSummary& imported) {
    // The text opens with the count line, followed by the archive line when the import was
    // archived. Dropping two or one lines leaves the notes; the minimum with the number of lines
    // keeps the erase inside the vector when the text is shorter.
    std::vector<std::string> lines = PriceImportText(imported, 5);
    const std::size_t heading = imported.archived ? 2 : 1;
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(heading, lines.size())));
    return lines;
}

// A price as the user reads it: the German decimal comma, two decimals, up
// to four where the price has them.
std::string PriceText(double price) {
    // The price is printed with four decimals and then loses trailing zeros down to two: 12.5
    // becomes "12.5000", then "12.50" and at last "12,50"; 0.1234 stays "0,1234" and 7 becomes
    // "7,00".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", price);
    std::string text = buffer;
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        while (text.size() > point + 3 && text.back() == '0') text.pop_back();
        text[point] = ',';
    }
    return text;
}

// Runs one batch to its end under the caller's turns.
class BatchRun {
  public:
    // Keeps references only, so the fetcher, the settings and the turns must outlive the run. One
    // object serves all rounds of an update, which is how a cancel in one round is still known in
    // the next.
    BatchRun(const Fetcher& fetcher, const FetchSettings& settings, const FetchTurns& turns)
        : fetcher_(fetcher), settings_(settings), turns_(turns) {}

    bool Cancelled() const { return cancelled_; }

    // The turn before the first request; false when it stopped the run.
    bool FirstTurn(std::size_t done, std::size_t all, const std::string& current) {
        // Callers may ask before every round: the callback is called the first time only, and
        // later calls just report whether the run has been cancelled since.
        if (started_) return !cancelled_;
        started_ = true;
        if (turns_.turn && !turns_.turn(done, all, current)) cancelled_ = true;
        return !cancelled_;
    }

    // `take` gets every result as it finishes; `counts` then gives the
    // turn's done and all, `name` the text of a request's tag. False when
    // the batch could not start.
    bool Run(std::vector<FetchRequest> requests,
             const std::function<void(const FetchResult&)>& take,
             const std::function<std::pair<std::size_t, std::size_t>()>& counts,
             const std::function<std::string(const std::string& tag)>& name) {
        std::unique_ptr<FetchBatch> batch = fetcher_.Start(std::move(requests), settings_);
        if (!batch) return false;
        // A tick of zero or less would turn the loop below into a busy wait, so it is raised to
        // one millisecond.
        const std::chrono::milliseconds tick = std::max(turns_.tick, std::chrono::milliseconds(1));
        for (;;) {
            // The finished state is read before the results are collected. What arrived together
            // with the end of the batch is thus still handed to `take` before the loop returns.
            const bool finished = batch->Wait(tick);
            const std::vector<FetchResult> results = batch->TakeFinished();
            for (const FetchResult& result : results) {
                take(result);
                // After a cancel the remaining results still go to `take`, so complete answers are
                // not lost, but the caller's callback is not asked again.
                if (cancelled_ || !turns_.turn) continue;
                const auto [done, all] = counts();
                const std::string current = batch->Progress().current;
                if (!turns_.turn(done, all, current.empty() ? std::string() : name(current)))
                    Stop(*batch);
            }
            if (finished) return true;
            // The wait callback is called only in a tick that brought no result; otherwise the
            // turn callback has already had its say. An unset callback never stops the run.
            if (results.empty() && !cancelled_ && turns_.wait && !turns_.wait()) Stop(*batch);
        }
    }

  private:
    // Only asks the batch to stop. Run keeps looping until the batch reports its end, so the batch
    // is not dropped while results are outstanding.
    void Stop(FetchBatch& batch) {
        cancelled_ = true;
        batch.Cancel();
    }

    const Fetcher& fetcher_;
    const FetchSettings& settings_;
    const FetchTurns& turns_;
    bool started_ = false;
    bool cancelled_ = false;
};

// `scheme` in lower case; blanks before the address are ignored.
bool StartsWithScheme(const std::string& address, std::string_view scheme) {
    // For an address of blanks only, the search gives npos and the minimum turns it into the
    // length. The remaining length is then 0 and the next test answers false instead of reading
    // past the end.
    const std::size_t first = std::min(address.find_first_not_of(" \t"), address.size());
    if (address.size() - first < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(address[first + i])) != scheme[i]) return false;
    return true;
}

std::string FetcherMissingText(const Fetcher& fetcher) {
    return "Das Abrufmodul kann nicht geladen werden (" + fetcher.Error() + ").";
}

// Tags are the decimal position of a request in its batch, written by the functions below. A text
// that is no number leaves 0.
std::size_t TagIndex(const std::string& tag) {
    std::size_t n = 0;
    std::from_chars(tag.data(), tag.data() + tag.size(), n);
    return n;
}

}  // namespace

// Starts from the defaults and replaces just the values the archive holds in usable form, so a
// blank address or a malformed number never displaces a default. Without an archive the defaults
// are returned as they are.
InternetSettings ReadInternetSettings(PriceArchive* archive) {
    InternetSettings settings;
    if (!archive) return settings;
    namespace key = internet_setting;
    if (auto daily = archive->Setting(key::kEcbDaily); daily && !Blank(*daily))
        settings.ecbDaily = *daily;
    if (auto history = archive->Setting(key::kEcbHistory); history && !Blank(*history))
        settings.ecbHistory = *history;
    // One day, 86,400,000 ms, is the upper bound for both timeouts.
    constexpr long long kDayMs = 24LL * 3600 * 1000;
    if (auto ms = PositiveSetting(*archive, key::kConnectTimeoutMs, kDayMs))
        settings.fetch.connectTimeout = std::chrono::milliseconds(*ms);
    if (auto ms = PositiveSetting(*archive, key::kAnswerTimeoutMs, kDayMs))
        settings.fetch.answerTimeout = std::chrono::milliseconds(*ms);
    // The bound of 1000 also makes the narrowing to int lossless.
    if (auto rate = PositiveSetting(*archive, key::kPerHostPerSecond, 1000))
        settings.fetch.perHostPerSecond = static_cast<int>(*rate);
    if (auto bundle = archive->Setting(key::kCaBundle); bundle && !Blank(*bundle))
        settings.fetch.caBundle = *bundle;
    return settings;
}

// Both addresses are stored in one transaction, so there is never a new daily address beside an
// old history address. Any failed step, the commit included, ends in the rollback and false; if
// the transaction cannot begin, there is nothing to roll back.
bool WriteEcbAddresses(PriceArchive& archive, const std::string& daily,
                       const std::string& history) {
    if (!archive.Begin()) return false;
    if (archive.PutSetting(internet_setting::kEcbDaily, daily) &&
        archive.PutSetting(internet_setting::kEcbHistory, history) && archive.Commit())
        return true;
    archive.Rollback();
    return false;
}

bool IsPlainHttp(const std::string& address) {
    return StartsWithScheme(address, "http://");
}

bool IsWebAddress(const std::string& address) {
    return StartsWithScheme(address, "https://") || StartsWithScheme(address, "http://");
}

// One entry per security number in the order of the positions: several purchases of the same
// security give a single entry with the title of the first. Positions without a number are left
// out. The number is kept in its normal form, which is also the key the updates look answers up
// by.
std::vector<HeldSecurity> HeldSecurities(const PortfolioFileContent& content,
                                         const std::vector<PriceArchive*>& archives) {
    std::vector<HeldSecurity> held;
    std::set<std::string> seen;
    for (const Position& p : content.portfolio.positions.Items()) {
        const std::string wkn = NormalCode(p.SecurityNo());
        if (wkn.empty() || !seen.insert(wkn).second) continue;
        HeldSecurity security{p.Title(), {wkn, {}, {}}};
        for (PriceArchive* archive : archives) {
            if (!archive) continue;
            const SecurityIdentifiers ids = archive->IdentifiersOf(wkn);
            // The earlier archive in the list wins for each identifier separately: the ISIN may
            // come from the first and the symbol from the second. Later archives only fill what is
            // still empty.
            if (security.keys.isin.empty()) security.keys.isin = ids.isin;
            if (security.keys.symbol.empty()) security.keys.symbol = ids.symbol;
        }
        held.push_back(std::move(security));
    }
    return held;
}

std::string SourceRowText(const PriceSourceEntry& source, const HeldSecurity* security,
                          const std::string& text) {
    std::string row = "Quelle " + source.name;
    if (security) row += ", WKN " + security->keys.wkn;
    return row + ": " + text;
}

// Names the first key the address needs and the security lacks, tested in the order WKN, ISIN,
// symbol. With "{ISIN}" and "{SYMBOL}" in the address and neither known, the text speaks of the
// ISIN. Empty when nothing is missing.
std::string MissingKeyText(const std::string& addressTemplate, const SecurityKeys& keys) {
    const struct {
        const char* placeholder;
        const std::string& value;
        const char* missing;
    } checks[] = {{"{WKN}", keys.wkn, "keine WKN bekannt"},
                  {"{ISIN}", keys.isin, "keine ISIN bekannt"},
                  {"{SYMBOL}", keys.symbol, "kein Symbol bekannt"}};
    for (const auto& check : checks)
        if (addressTemplate.find(check.placeholder) != std::string::npos && Blank(check.value))
            return check.missing;
    return {};
}

// Inactive sources are dropped here, so source indices count the active ones only. The size of
// `answered_` is read from `held_` and not from the parameter, which has been moved from; `held_`
// must therefore stay declared before `answered_` in the class.
PriceRequestPlan::PriceRequestPlan(std::vector<PriceSourceEntry> sources,
                                   std::vector<HeldSecurity> held)
    : held_(std::move(held)), answered_(held_.size(), false) {
    for (PriceSourceEntry& source : sources)
        if (source.active) sources_.push_back(std::move(source));
}

// Each call moves on to the next source and never returns to an earlier one, so answers must be
// marked between calls for the next round to leave them out. A source whose address has no
// placeholder gives one request without a security; others give one request per unanswered
// security. An empty result means the plan is over.
std::vector<PlannedRequest> PriceRequestPlan::NextRound(std::vector<Note>& notes) {
    while (next_ < sources_.size()) {
        if (std::all_of(answered_.begin(), answered_.end(), [](bool a) { return a; })) break;
        const std::size_t source = next_++;
        const std::string& address = sources_[source].urlTemplate;
        if (!HasPlaceholder(address)) return {{source, {}, address}};
        std::vector<PlannedRequest> round;
        for (std::size_t i = 0; i < held_.size(); ++i) {
            if (answered_[i]) continue;
            if (const std::optional<std::string> url = FillAddress(address, held_[i].keys))
                round.push_back({source, {i}, *url});
            else
                notes.push_back({source, i, MissingKeyText(address, held_[i].keys)});
        }
        // When no open security can fill this source's address, the loop goes on to the next
        // source; the notes say why for each security.
        if (!round.empty()) return round;
    }
    // Puts the plan at its end even when it stopped early because everything was answered, so
    // further calls give nothing either.
    next_ = sources_.size();
    return {};
}

// Searches from the last source backwards for one that can ask for this security; a list without
// placeholders can for any. UpdatePrices uses it to know when a security has no source left. The
// loop tests before it decrements, because an unsigned index cannot fall below 0.
std::optional<std::size_t> PriceRequestPlan::LastSourceFor(std::size_t security) const {
    for (std::size_t s = sources_.size(); s-- > 0;) {
        const std::string& address = sources_[s].urlTemplate;
        if (!HasPlaceholder(address) || FillAddress(address, held_.at(security).keys)) return s;
    }
    return std::nullopt;
}

PriceUpdateSummary UpdatePrices(const Fetcher& fetcher, const FetchSettings& settings,
                                PriceRequestPlan& plan, PriceUpdateTarget target,
                                const FetchTurns& turns) {
    PriceUpdateSummary summary;
    if (plan.Sources().empty()) {
        summary.error = "Es ist keine aktive Kursquelle eingetragen.";
        return summary;
    }
    if (plan.Held().empty()) {
        summary.error = "Das Depot enthält kein Wertpapier mit WKN.";
        return summary;
    }
    if (!fetcher.Loaded()) {
        summary.error = FetcherMissingText(fetcher);
        return summary;
    }
    // `target` is a copy, so changing its archiving options here does not reach the caller; the
    // portfolio content behind its pointer is the caller's own.
    summary.archived = target.archiving.archive != nullptr;
    target.archiving.origin = PriceOrigin::kInternet;

    const std::vector<HeldSecurity>& held = plan.Held();
    const std::vector<PriceSourceEntry>& sources = plan.Sources();
    std::unordered_map<std::string, std::size_t> byWkn;
    for (std::size_t i = 0; i < held.size(); ++i) byWkn.emplace(held[i].keys.wkn, i);
    std::vector<std::optional<std::size_t>> lastSource(held.size());
    // A security is given up when no source can ask for it, or once its last possible source has
    // spoken without a price. Together with the answered ones these make up the progress, which so
    // reaches the full count even when some prices are never found.
    std::vector<bool> givenUp(held.size(), false);
    for (std::size_t i = 0; i < held.size(); ++i) {
        lastSource[i] = plan.LastSourceFor(i);
        givenUp[i] = !lastSource[i];
    }
    const auto counts = [&] {
        std::size_t done = 0;
        for (std::size_t i = 0; i < held.size(); ++i) done += plan.Answered(i) || givenUp[i];
        return std::pair{done, held.size()};
    };

    // Rows sorted at the end: by source, a list's own rows first, then by
    // security, then as they came.
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::string>> rows;
    // The order is the position in `held` plus 1, leaving 0 for rows of a list itself. `security`
    // must point into `held`, or the pointer difference is meaningless. The running number keeps
    // equal rows in the order they came.
    const auto row = [&](std::size_t source, const HeldSecurity* security, std::string text) {
        const std::size_t order =
            security ? static_cast<std::size_t>(security - held.data()) + 1 : 0;
        rows.emplace_back(source, order, rows.size(),
                          SourceRowText(sources[source], security, text));
    };

    BatchRun run(fetcher, settings, turns);
    for (;;) {
        // After Abbrechen no later source is planned, nor named in the rows.
        if (run.Cancelled()) break;
        std::vector<PriceRequestPlan::Note> notes;
        std::vector<PlannedRequest> round = plan.NextRound(notes);
        for (const auto& note : notes) row(note.source, &held[note.security], note.text);
        if (round.empty()) break;
        const std::size_t source = round.front().source;
        const auto name = [&](const std::string& tag) {
            const PlannedRequest& r = round.at(TagIndex(tag));
            return r.securities.empty() ? sources[source].name : held[r.securities.front()].title;
        };
        std::vector<FetchRequest> requests;
        for (std::size_t k = 0; k < round.size(); ++k)
            requests.push_back({round[k].url, std::to_string(k)});
        // Asked before any request is sent, so stopping here ends the update with nothing fetched;
        // in later rounds it only repeats the known state.
        const auto [done, all] = counts();
        if (!run.FirstTurn(done, all, name("0"))) break;

        const auto take = [&](const FetchResult& result) {
            const PlannedRequest& request = round.at(TagIndex(result.tag));
            const HeldSecurity* asked =
                request.securities.empty() ? nullptr : &held[request.securities.front()];
            // Closes the source for the securities this result spoke for: the one asked, or for a
            // list all still unanswered. Example: with a list as source 0 and an ISIN address as
            // source 1, a security without ISIN has source 0 as its last and is given up as soon
            // as the list lacks it; one with an ISIN stays open for source 1.
            const auto settle = [&] {
                for (std::size_t i = 0; i < held.size(); ++i)
                    if ((asked ? i == request.securities.front() : !plan.Answered(i)) &&
                        lastSource[i] == source)
                        givenUp[i] = !plan.Answered(i);
            };
            // A cancelled request gets no row and gives nothing up: it says nothing about the
            // source.
            if (result.outcome == FetchOutcome::kCancelled) return;
            if (result.outcome != FetchOutcome::kAnswered) {
                row(source, asked, FetchErrorText(result, settings));
                settle();
                return;
            }
            PriceReadOptions read;
            if (asked) read.security = asked->keys.wkn;
            const PriceFile file = ParsePriceFile(result.body, read);
            // What an earlier source answered stays as it booked it; a
            // list's other rows still go into the archive.
            PriceArchiving archiving = target.archiving;
            // The set is built anew for each answer, since answers taken earlier in the same round
            // may have closed securities. An engaged but empty set is not the same as an unset
            // option, hence the emplace before the loop.
            archiving.bookOnly.emplace();
            for (std::size_t i = 0; i < held.size(); ++i)
                if (!plan.Answered(i)) archiving.bookOnly->insert(held[i].keys.wkn);
            const PriceImportSummary imported =
                ImportPrices(file, *target.content, *target.currencies, {}, archiving);
            if (imported.fileError != PriceFileError::kNone) {
                row(source, asked, FileErrorText(imported));
                settle();
                return;
            }
            summary.positionsPriced += imported.positionsPriced;
            summary.rowsArchived += imported.rowsArchived;
            if (!imported.archiveError.empty() && summary.archiveError.empty())
                summary.archiveError = imported.archiveError;
            // Runs after the booking and compares with the set the booking was given, so a
            // security is marked only by an answer that was allowed to book it. Numbers that are
            // not held are skipped.
            for (const std::string& wkn : imported.wknsFound)
                if (const auto found = byWkn.find(wkn);
                    found != byWkn.end() && archiving.bookOnly->contains(wkn))
                    plan.MarkAnswered(found->second);
            if (!asked || plan.Answered(request.securities.front()))
                ++summary.answered;
            else
                row(source, asked, "kein Kurs dieses Wertpapiers in der Antwort");
            for (const std::string& line : NoteLines(imported)) row(source, asked, line);
            settle();
        };
        // Counted before the requests are moved into the run, after which the vector's size is no
        // longer reliable.
        summary.requests += requests.size();
        if (!run.Run(std::move(requests), take, counts, name)) {
            summary.error = FetcherMissingText(fetcher);
            break;
        }
    }
    summary.cancelled = run.Cancelled();
    // Results finish in any order; sorting makes the rows follow the sources and holdings instead.
    // The running number is unique, so the comparison never gets as far as the text.
    std::sort(rows.begin(), rows.end());
    for (auto& r : rows) summary.rows.push_back(std::move(std::get<3>(r)));
    return summary;
}

std::vector<std::string> PriceUpdateText(const PriceUpdateSummary& summary) {
    // An error stands alone: counts and rows are not shown beside it.
    if (!summary.error.empty()) return {summary.error};
    std::vector<std::string> lines;
    lines.push_back(summary.positionsPriced == 1 ? std::string("1 Position hat einen neuen Kurs.")
                                                 : std::to_string(summary.positionsPriced) +
                                                       " Positionen haben einen neuen Kurs.");
    if (summary.archived) {
        if (!summary.archiveError.empty())
            lines.push_back(ArchiveUnwritableText(summary.archiveError) + ".");
        else
            lines.push_back(summary.rowsArchived == 1
                                ? std::string("1 Kurs ins Kursarchiv übernommen.")
                                : std::to_string(summary.rowsArchived) +
                                      " Kurse ins Kursarchiv übernommen.");
    }
    lines.push_back(std::to_string(summary.answered) + " von " + std::to_string(summary.requests) +
                    (summary.requests == 1 ? " Abfrage" : " Abfragen") + " beantwortet.");
    if (summary.cancelled)
        lines.push_back("Abgebrochen; was bis dahin vollständig ankam, ist gebucht.");
    // As many rows as the file import names, and a line for the rest.
    const std::size_t shown = std::min(summary.rows.size(), kShownUpdateRows);
    lines.insert(lines.end(), summary.rows.begin(), summary.rows.begin() + shown);
    if (summary.rows.size() > shown)
        lines.push_back("… und " + std::to_string(summary.rows.size() - shown) + " weitere Zeilen");
    return lines;
}

// Gives one row for any outcome. A missing key is reported before the fetcher is looked at, as no
// request could be built anyway. The content and the currency table are only read; the price is
// booked into a local copy and read back from there.
std::string TestPriceSource(const Fetcher& fetcher, const FetchSettings& settings,
                            const PriceSourceEntry& source, const HeldSecurity& security,
                            const PortfolioFileContent& content, const CurrencyTable& currencies,
                            const std::map<std::string, std::string>& isins,
                            const FetchTurns& turns) {
    const auto row = [&](const std::string& text) {
        return SourceRowText(source, &security, text);
    };
    const bool perSecurity = HasPlaceholder(source.urlTemplate);
    std::string url = source.urlTemplate;
    if (perSecurity) {
        const std::optional<std::string> filled = FillAddress(source.urlTemplate, security.keys);
        if (!filled) return row(MissingKeyText(source.urlTemplate, security.keys));
        url = *filled;
    }
    if (!fetcher.Loaded()) return FetcherMissingText(fetcher);

    std::optional<FetchResult> answer;
    BatchRun run(fetcher, settings, turns);
    if (!run.FirstTurn(0, 1, security.title)) return row("Abgebrochen");
    const bool started = run.Run(
        {{url, "0"}}, [&](const FetchResult& result) { answer = result; },
        [&] {
            return std::pair<std::size_t, std::size_t>{answer ? 1 : 0, 1};
        },
        [&](const std::string&) { return security.title; });
    if (!started) return FetcherMissingText(fetcher);
    if (!answer || answer->outcome == FetchOutcome::kCancelled) return row("Abgebrochen");
    if (answer->outcome != FetchOutcome::kAnswered) return row(FetchErrorText(*answer, settings));

    PriceReadOptions read;
    read.security = security.keys.wkn;
    const PriceFile file = ParsePriceFile(answer->body, read);
    // Booked into a copy as the update books it: the same number form, the
    // same rows left out.
    PortfolioFileContent scratch = content;
    PriceArchiving archiving;
    archiving.origin = PriceOrigin::kInternet;
    archiving.isins = isins;
    archiving.bookOnly = std::set<std::string>{security.keys.wkn};
    const PriceImportSummary imported = ImportPrices(file, scratch, currencies, {}, archiving);
    if (imported.fileError != PriceFileError::kNone) return row(FileErrorText(imported));
    const auto booked = imported.datesBooked.find(security.keys.wkn);
    // Having no booked date means that no price was taken for this security. The first note about
    // it that yields a text gives the reason; otherwise the general sentence is used.
    if (booked == imported.datesBooked.end()) {
        // Why not, where the import says so of this security.
        for (const RowNote& note : imported.notes)
            if (note.identifier == security.keys.wkn) {
                // A summary holding just this note lets the import's own wording be reused;
                // NoteLines removes the heading, so the first line left is the reason.
                PriceImportSummary one;
                one.notes = {note};
                const std::vector<std::string> lines = NoteLines(one);
                if (!lines.empty()) return row(lines.front());
            }
        return row("kein Kurs dieses Wertpapiers in der Antwort");
    }
    // Positions are compared in normal form, as the key was built that way. The first match will
    // do, since the row shows one price.
    for (const Position& p : scratch.portfolio.positions.Items())
        if (NormalCode(p.SecurityNo()) == security.keys.wkn)
            return row("Kurs " + PriceText(p.CurrentPrice()) + " vom " + booked->second);
    return row("kein Kurs dieses Wertpapiers in der Antwort");
}

// Tag 0 is the daily file and tag 1 the history, which is requested only with an archive to keep
// it. Each file fails on its own: one readable file is enough to update the table.
RateUpdateSummary UpdateRates(const Fetcher& fetcher, const InternetSettings& settings,
                              CurrencyTable& table, const std::string& homeCode,
                              PriceArchive* archive, const FetchTurns& turns) {
    RateUpdateSummary summary;
    if (!fetcher.Loaded()) {
        summary.error = FetcherMissingText(fetcher);
        return summary;
    }
    const char* names[] = {"EZB, Tageskurse", "EZB, Kursgeschichte"};
    std::vector<FetchRequest> requests = {{settings.ecbDaily, "0"}};
    if (archive) {
        // The history until the archive holds it (its rates go back to the
        // Euro's first days, a history that failed once is asked again) and
        // whenever the newest rate is older than kRateHistoryAgeDays.
        const std::optional<int> newest = archive->NewestRateDay();
        const std::optional<int> oldest = archive->OldestRateDay();
        // The two emptiness tests must come first, because the later ones read the values. A
        // newest rate exactly kRateHistoryAgeDays old does not yet trigger the history.
        summary.historyAsked = !newest || !oldest || *oldest > kRateHistoryStart ||
                               TodayDayNumber() - *newest > kRateHistoryAgeDays;
        if (summary.historyAsked) requests.push_back({settings.ecbHistory, "1"});
    }
    summary.requests = requests.size();

    std::vector<RatesReadResult> read;
    std::size_t done = 0;
    const auto take = [&](const FetchResult& result) {
        const char* name = names[TagIndex(result.tag) % 2];
        if (result.outcome == FetchOutcome::kCancelled) return;
        // Failed and unreadable answers count as done as well, so progress reaches the total;
        // cancelled ones do not.
        ++done;
        if (result.outcome != FetchOutcome::kAnswered) {
            summary.rows.push_back(std::string(name) + ": " +
                                   FetchErrorText(result, settings.fetch));
            return;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(result.body.data());
        RatesReadResult rates = ParseRatesImage({bytes, result.body.size()});
        if (!rates.rates) {
            summary.rows.push_back(std::string(name) + ": " + rates.error);
            return;
        }
        ++summary.answered;
        read.push_back(std::move(rates));
    };
    BatchRun run(fetcher, settings.fetch, turns);
    if (run.FirstTurn(0, requests.size(), names[0])) {
        // The number is kept aside because the requests are moved away in the call, while the
        // progress callback still needs it.
        const std::size_t all = requests.size();
        if (!run.Run(
                std::move(requests), take,
                [&] {
                    return std::pair{done, all};
                },
                [&](const std::string& tag) { return std::string(names[TagIndex(tag) % 2]); })) {
            summary.error = FetcherMissingText(fetcher);
            return summary;
        }
    }
    summary.cancelled = run.Cancelled();
    std::sort(summary.rows.begin(), summary.rows.end());
    // Without a readable file neither table nor archive is touched. After a cancel, a file that
    // had arrived complete is still applied below.
    if (read.empty()) return summary;

    // The table takes the newest date of whatever arrived; ISO dates sort as
    // the days do.
    const auto newest = std::max_element(
        read.begin(), read.end(),
        [](const auto& a, const auto& b) { return a.rates->date < b.rates->date; });
    RateImportResult applied = ApplyEuroRates(table, *newest->rates, homeCode);
    if (applied.summary)
        summary.applied = std::move(applied.summary);
    else
        summary.rows.push_back(applied.error);
    // Archiving does not depend on whether the table took the rates. A file that cannot be
    // archived does not hold back the other; the first reason is kept and only archived entries
    // are counted.
    if (archive) {
        for (const RatesReadResult& r : read) {
            std::string reason;
            if (!ArchiveRateHistory(*archive, r.history, &reason)) {
                if (summary.archiveError.empty()) summary.archiveError = reason;
                continue;
            }
            summary.ratesArchived += r.history.entries.size();
        }
    }
    return summary;
}

std::vector<std::string> RateUpdateText(const RateUpdateSummary& summary,
                                        const CurrencyTable& table) {
    if (!summary.error.empty()) return {summary.error};
    std::vector<std::string> lines;
    if (summary.applied) {
        std::string text = FormatRateImportSummary(*summary.applied, table);
        std::size_t at = 0;
        // Splits the summary into lines; a final line break adds no empty line. "a\nb\n" gives "a"
        // and "b", then the position equals the length of 4 and the loop ends. Without a last
        // break the minimum replaces npos by the length.
        while (at < text.size()) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
    } else {
        lines.push_back("Die Währungstabelle wurde nicht geändert.");
    }
    // A failure to archive takes the place of the count, even if one of the two files was
    // archived.
    if (!summary.archiveError.empty())
        lines.push_back(ArchiveUnwritableText(summary.archiveError) + ".");
    else if (summary.ratesArchived > 0)
        lines.push_back(std::to_string(summary.ratesArchived) +
                        " Kurse ins Kursarchiv übernommen.");
    lines.push_back(std::to_string(summary.answered) + " von " + std::to_string(summary.requests) +
                    (summary.requests == 1 ? " Abfrage" : " Abfragen") + " beantwortet.");
    if (summary.cancelled)
        lines.push_back("Abgebrochen; was bis dahin vollständig ankam, ist übernommen.");
    lines.insert(lines.end(), summary.rows.begin(), summary.rows.end());
    return lines;
}

}  // namespace falbrix
