/*
 * Answers two questions from the price archive: how a portfolio performed over a period, and which
 * prices are stored for one security. Both commands load FILE together with its PortfolioHistory
 * through LoadWithHistory and report failures through CliFail. Results go to stdout, notes and
 * errors to stderr, so the output can be piped on. WKNs pass through NormalCode before they are
 * compared or looked up.
 */
#include "tools/history_commands.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "arithmetic/euro.h"
#include "arithmetic/performance.h"
#include "arithmetic/portfolio_history.h"
#include "data/dates.h"
#include "reports/performance_chart.h"
#include "reports/performance_lines.h"
#include "tools/cli_archive.h"
#include "tools/cli_options.h"

namespace falbrix {

namespace {

using Json = nlohmann::ordered_json;

// `wkn` must already be in NormalCode form, because only the record's side is normalized here.
// Positions and transactions both count, so a security found just among the transactions can still
// be asked for.
bool HasRecordOf(const PortfolioFileContent& content, const std::string& wkn) {
    for (const PositionList* list : {&content.portfolio.positions, &content.transactions})
        for (const Position& p : list->Items())
            if (NormalCode(p.SecurityNo()) == wkn) return true;
    return false;
}

// Nullopt stands for an option not given as well as for an unreadable date; only `error` tells
// them apart. It is left alone on success, so one string can serve several calls. A date of the
// wrong length still returns its day, so the caller must test `error` before using the result.
std::optional<int> DayOption(const CliOptions& options, const char* name, std::string& error) {
    const auto text = options.Own(name);
    if (!text) return std::nullopt;
    const std::optional<int> day = DayOfDateText(*text);
    if (!day || text->size() != 8)
        error = std::string(name) + " takes a date TT.MM.JJ, not " + *text;
    return day;
}

// Narrows the default scope by the typed dates, builds the daily series from the archive and
// prints either that series or the figures drawn from it. The arguments are checked before market
// data is gathered.
int RunPerformance(const CliOptions& options) {
    CurrencyTable currencies;
    PortfolioFileContent content;
    PortfolioHistory history;
    if (const auto failure = LoadWithHistory(options, currencies, content, history))
        return CliFail(*failure);
    std::optional<std::string> wkn;
    if (const auto named = options.Own("--wkn")) {
        wkn = NormalCode(*named);
        // Without this check a mistyped WKN would go on into a calculation with no records.
        if (!HasRecordOf(content, *wkn))
            return CliFail("no record of " + options.file + " has the WKN " + *wkn);
    }
    const int today = TodayDayNumber();
    PerformanceScope scope = DefaultPerformanceScope(content, today, wkn);
    // Kept apart because scope.from is overwritten below, while the clamping and its error message
    // need the first purchase.
    const int earliest = scope.from;
    std::string error;
    const std::optional<int> from = DayOption(options, "--from", error);
    const std::optional<int> to = DayOption(options, "--to", error);
    if (!error.empty()) return CliFail(error);
    if (from || to) {
        // The window's rule for a typed period, so that both show one period.
        const int start = from.value_or(scope.from), end = to.value_or(scope.to);
        // An end that was not typed comes from the default scope, so --to alone still starts at
        // the first purchase.
        if (start > today) return CliFail("--from is after today");
        // Compares typed dates only. A lone --to that lies too early is left to the Empty test
        // below, whose message names the first purchase.
        if (from && to && *from > *to) return CliFail("--from is after --to");
        const reports::PeriodDays days = reports::TypedPeriodDays(start, end, today, earliest);
        if (days.Empty())
            return CliFail("the period ends before the first purchase (" + DateTextOfDay(earliest) +
                           ")");
        scope.from = days.from;
        scope.to = days.to;
    }

    std::string reason;
    const std::optional<MarketHistory> market =
        MarketHistoryOf(history, content, currencies, wkn, &reason);
    if (!market) return CliFail(ArchiveUnreadableText(reason));
    const PerformanceSeries series =
        PerformanceSeriesOf({content, currencies, *market, today}, scope);
    // The series form ends here; the figures and the note on records left out belong to the JSON
    // form.
    if (options.Flag("--series")) {
        std::string text;
        for (const std::string& line : PerformanceSeriesLines(series)) text += line + "\n";
        std::cout << text;
        return 0;
    }
    const PerformanceFigures f = PerformanceFiguresOf(series);
    // An ordered_json keeps the keys in the order written here, the one the usage text lists;
    // plain nlohmann::json would sort them by name.
    const Json j = {
        {"From", DateTextOfDay(f.from)},
        {"To", DateTextOfDay(f.to)},
        {"StartValue", f.startValue},
        {"EndValue", f.endValue},
        {"Inflows", f.inflows},
        {"Outflows", f.outflows},
        {"Gain", f.gain},
        {"TTWROR", f.ttwror},
        {"TTWRORpa", f.ttwrorPerYear},
        {"IRR", f.irr ? Json(*f.irr) : Json(nullptr)},
        {"MaxDrawdown", f.maxDrawdown},
    };
    std::cout << j.dump(2) << "\n";
    if (f.recordsLeftOut > 0)
        std::cerr << f.recordsLeftOut << " Posten ohne lesbares Kauf- oder Verkaufsdatum "
                  << "sind nicht berücksichtigt\n";
    return 0;
}

// FILE is loaded even though just prices are printed, because a sealed FILE may carry an archive
// of its own beside the folder's.
int RunHistory(const CliOptions& options) {
    const auto named = options.Own("--wkn");
    if (!named) return CliFail("history needs --wkn WKN");
    CurrencyTable currencies;
    PortfolioFileContent content;
    PortfolioHistory history;
    if (const auto failure = LoadWithHistory(options, currencies, content, history))
        return CliFail(*failure);
    std::string reason;
    // One readable archive is enough. Folder is called first so that `reason` is filled when it
    // fails, and the command gives up only if FILE brings no archive either.
    if (!history.Folder(&reason) && !history.Own()) return CliFail(ArchiveUnreadableText(reason));
    std::string text;
    for (const std::string& line : PriceHistoryLines(history.Prices(NormalCode(*named))))
        text += line + "\n";
    std::cout << text;
    return 0;
}

}  // namespace

// The argument fields are positional: 0, the message and false repeat their defaults just to reach
// the flags. --today and --currencies are not listed, since ParseCliOptions knows them for each
// command it parses.
const CliCommand kPerformanceCommand{
    "performance",
    "performance FILE [--from TT.MM.JJ] [--to TT.MM.JJ] [--wkn WKN] [--series]\n"
    "                   [--today TT.MM.JJ] [--currencies FILE] [--archive FILE]\n"
    "                                 the returns of FILE's securities from the price\n"
    "                                 archive (Kursarchiv.db beside the currency file, or\n"
    "                                 --archive), by default from the first purchase to\n"
    "                                 today: JSON with From, To, StartValue, EndValue,\n"
    "                                 Inflows, Outflows, Gain, TTWROR, TTWRORpa, IRR (null\n"
    "                                 when there is none) and MaxDrawdown, as fractions;\n"
    "                                 with --series one line a day TT.MM.JJ;VALUE;INVESTED;\n"
    "                                 INDEX; --wkn: the records of that WKN alone; a\n"
    "                                 period is held to the first purchase and today, as\n"
    "                                 the window \"Wertentwicklung\" holds it\n",
    {{"--from", "--to", "--wkn", "--archive"}, 0, "no portfolio file given", false, {"--series"}},
    RunPerformance};

// The parser cannot mark an own option as required, so RunHistory itself insists on --wkn.
const CliCommand kHistoryCommand{
    "history",
    "history FILE --wkn WKN [--currencies FILE] [--archive FILE]\n"
    "                                 the archived prices of a security, one line each:\n"
    "                                 TT.MM.JJ;PRICE, oldest first\n",
    {{"--wkn", "--archive"}},
    RunHistory};

}  // namespace falbrix
