// Prices and exchange rates fetched over the internet: the settings of the
// fetch as the price archive keeps them, the requests of a price update
// planned from the sources and the held securities, every answer imported
// as a price file would be, and the ECB's rates put into the table and the
// archive. The window and falbrix-cli run the same functions and only drive
// their turns: a progress dialog, or a plain wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "arithmetic/price_import.h"
#include "arithmetic/rate_import.h"
#include "data/address_template.h"
#include "data/currency_table.h"
#include "data/fetch.h"
#include "data/portfolio.h"
#include "data/price_archive.h"

namespace falbrix {

// The keys of the archive's settings of the fetch.
namespace internet_setting {
inline constexpr const char* kEcbDaily = "ecb.daily";
inline constexpr const char* kEcbHistory = "ecb.history";
inline constexpr const char* kConnectTimeoutMs = "fetch.connectTimeoutMs";
inline constexpr const char* kAnswerTimeoutMs = "fetch.answerTimeoutMs";
inline constexpr const char* kPerHostPerSecond = "fetch.perHostPerSecond";
inline constexpr const char* kCaBundle = "fetch.caBundle";
}  // namespace internet_setting

inline constexpr const char* kDefaultEcbDaily =
    "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml";
inline constexpr const char* kDefaultEcbHistory =
    "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-hist.zip";

// The history of rates is fetched again when the archive's newest rate is
// older than this.
inline constexpr int kRateHistoryAgeDays = 30;
// The rows of an update's summary the user reads, the rest counted.
inline constexpr std::size_t kShownUpdateRows = 20;
// The ECB's history begins on 04.01.1999: an archive whose rates do not go
// back to January 1999 has not had it yet.
inline constexpr int kRateHistoryStart = 10622;  // 31.01.1999

struct InternetSettings {
    std::string ecbDaily = kDefaultEcbDaily;
    std::string ecbHistory = kDefaultEcbHistory;
    FetchSettings fetch;  // the time bounds, the per-host rate and the CA bundle from the archive
};

// The settings the archive holds; a missing archive, a missing key or a
// value that is no positive whole number gives the default.
InternetSettings ReadInternetSettings(PriceArchive* archive);

// Writes the two ECB addresses, in one transaction.
bool WriteEcbAddresses(PriceArchive& archive, const std::string& daily, const std::string& history);

// Whether an address is fetched in the clear ("http://", any case).
bool IsPlainHttp(const std::string& address);
// Whether it is one the fetcher takes: "https://" or "http://", any case.
bool IsWebAddress(const std::string& address);

// --- prices

// A security of the portfolio as the sources are asked for it: one per WKN.
struct HeldSecurity {
    std::string title;
    SecurityKeys keys;
};

// The held positions' securities, one per WKN in the order of the list,
// with the ISIN and symbol of the first archive that knows one (the
// portfolio's own before the folder's; null entries are skipped).
// Positions without a WKN cannot be priced and are left out.
std::vector<HeldSecurity> HeldSecurities(const PortfolioFileContent& content,
                                         const std::vector<PriceArchive*>& archives);

// The sources' requests for one round, ahead of any fetch.
struct PlannedRequest {
    std::size_t source = 0;               // in the update's sources
    std::vector<std::size_t> securities;  // in the held securities; empty for a list
    std::string url;
};

// What a template lacks for a security: "keine ISIN bekannt", "kein Symbol
// bekannt"; empty when it can be filled.
std::string MissingKeyText(const std::string& addressTemplate, const SecurityKeys& keys);

// A summary row: "Quelle X, WKN 515100: TEXT", without the WKN for a list
// (null security).
std::string SourceRowText(const PriceSourceEntry& source, const HeldSecurity* security,
                          const std::string& text);

// Plans the requests source by source: each active source in order asks
// for the held securities no earlier source answered, one request per
// security, or one request in all when its template names no security. A
// security the template cannot be filled for is a note, not a request.
class PriceRequestPlan {
  public:
    PriceRequestPlan(std::vector<PriceSourceEntry> sources, std::vector<HeldSecurity> held);

    const std::vector<PriceSourceEntry>& Sources() const { return sources_; }
    const std::vector<HeldSecurity>& Held() const { return held_; }

    // A security a source cannot ask for, and why (MissingKeyText).
    struct Note {
        std::size_t source = 0;
        std::size_t security = 0;
        std::string text;
    };
    // The next source's requests; `notes` gets the securities it cannot ask
    // for. Empty when every source had its round or every security is
    // answered; a source that asks for nothing is passed over, its notes
    // kept.
    std::vector<PlannedRequest> NextRound(std::vector<Note>& notes);
    void MarkAnswered(std::size_t security) { answered_.at(security) = true; }
    bool Answered(std::size_t security) const { return answered_.at(security); }
    // The last source that may ask for the security (a list, or a template
    // it can fill); nullopt when none can.
    std::optional<std::size_t> LastSourceFor(std::size_t security) const;

  private:
    std::vector<PriceSourceEntry> sources_;  // the active ones
    std::vector<HeldSecurity> held_;
    std::vector<bool> answered_;
    std::size_t next_ = 0;
};

// How the caller drives a fetch: a turn before the first answer and one
// after each, and waits in between.
struct FetchTurns {
    // `done` of `all` settled, `current` the one at hand; false stops the
    // update (what finished stays booked).
    std::function<bool(std::size_t done, std::size_t all, const std::string& current)> turn;
    // While nothing finishes; false stops it too.
    std::function<bool()> wait;
    // How long one wait for an answer lasts before `wait` is called.
    std::chrono::milliseconds tick{50};
};

struct PriceUpdateSummary {
    // Why nothing was fetched at all (no fetcher, no source, no security);
    // empty otherwise.
    std::string error;
    std::size_t requests = 0;
    // Requests that delivered: a security's answer with a price of it, or a
    // list that could be read.
    std::size_t answered = 0;
    int positionsPriced = 0;
    bool archived = false;  // an archive was given
    std::size_t rowsArchived = 0;
    std::string archiveError;  // of the first import the archive could not take
    bool cancelled = false;
    // "Quelle X, WKN 515100: Zeitüberschreitung", by source, then by the
    // list's order of the securities.
    std::vector<std::string> rows;
};

// Where the answers go: the portfolio, its table, and the archive as a
// price file's rows would (PriceOrigin::kInternet).
struct PriceUpdateTarget {
    PortfolioFileContent* content = nullptr;
    const CurrencyTable* currencies = nullptr;
    PriceArchiving archiving;
};

// Runs the plan on the fetcher round by round and imports every answer as
// it arrives: through ParsePriceFile (a history without an identifier
// column as the security asked for) and ImportPrices.
PriceUpdateSummary UpdatePrices(const Fetcher& fetcher, const FetchSettings& settings,
                                PriceRequestPlan& plan, PriceUpdateTarget target,
                                const FetchTurns& turns = {});

// The summary as the user reads it: the counts, then the rows.
std::vector<std::string> PriceUpdateText(const PriceUpdateSummary& summary);

// The price one source answers for one security, as the update would book
// it into `content` (a copy is booked, and nothing archived): "Quelle X,
// WKN 515100: Kurs 45,10 vom 15.12.26", or why none.
std::string TestPriceSource(const Fetcher& fetcher, const FetchSettings& settings,
                            const PriceSourceEntry& source, const HeldSecurity& security,
                            const PortfolioFileContent& content, const CurrencyTable& currencies,
                            const std::map<std::string, std::string>& isins,
                            const FetchTurns& turns = {});

// --- rates

struct RateUpdateSummary {
    std::string error;  // why nothing was fetched
    std::size_t requests = 0;
    std::size_t answered = 0;  // files fetched and read
    bool historyAsked = false;
    // The table took the newest rates; nullopt when it was left as it was.
    std::optional<RateImportSummary> applied;
    std::size_t ratesArchived = 0;
    std::string archiveError;
    bool cancelled = false;
    std::vector<std::string> rows;  // "EZB, Tageskurse: HTTP-Status 404"
};

// The daily rates, and the history too when `archive` holds no rate yet,
// none as old as kRateHistoryStart, or only rates older than
// kRateHistoryAgeDays; the newest of what arrived
// goes into `table` for `homeCode` (ApplyEuroRates), every date of it into
// the archive. A null archive fetches the daily rates alone.
RateUpdateSummary UpdateRates(const Fetcher& fetcher, const InternetSettings& settings,
                              CurrencyTable& table, const std::string& homeCode,
                              PriceArchive* archive, const FetchTurns& turns = {});

// The lines the user reads: the table's summary, then the rows.
std::vector<std::string> RateUpdateText(const RateUpdateSummary& summary,
                                        const CurrencyTable& table);

}  // namespace falbrix
