/*
 * Turns a command's arguments into CliOptions and loads from them the currency table and the
 * portfolio the command works on. ParseCliOptions runs first and touches no file; LoadForCli then
 * sets the clock, reads the table and opens FILE, in that order, so a bad date or an unreadable
 * table stops the command before FILE is opened. The two report differently: ParseCliOptions
 * returns nullopt on failure and puts the text in `error`, while ApplyToday and LoadForCli return
 * the text itself and nullopt on success.
 */
#include "tools/cli_options.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "arithmetic/euro.h"
#include "arithmetic/save_load.h"
#include "arithmetic/totals.h"
#include "data/clock.h"
#include "data/startup.h"
#include "tools/cli_code.h"

namespace falbrix {

namespace {

// The named currency file must be readable; the default one is used when it
// is, as the program would, and the default table otherwise. `source` names
// the file the table came from, empty for the built-in table.
bool LoadCurrencies(const CliOptions& o, CurrencyTable& table, std::string& source) {
    table = CurrencyTable::Defaults();
    if (o.currencies) {
        source = *o.currencies;
        // A file the user named has no fallback: false makes LoadForCli refuse, although `table`
        // still exists.
        return LoadCurrencyTable(*o.currencies, table).objectRead;
    }
    source.clear();
    // Read into a second table, so that a failed read cannot leave half its rows in `table`, which
    // then stays built-in.
    CurrencyTable fromFile = CurrencyTable::Defaults();
    if (LoadCurrencyTable(kCurrencyFileName, fromFile).objectRead) {
        table = fromFile;
        source = kCurrencyFileName;
    }
    return true;
}

// Fixes the program clock to a date TT.MM.JJ; false for any other text.
bool SetToday(const std::string& text) {
    if (text.empty() || !IsDateShape(text)) return false;
    const DateParts d = ParseDateText(text);
    if (d.day < 1 || d.day > 31 || d.month < 1 || d.month > 12) return false;
    // Reached only after all checks, so a refused text leaves the clock as it was.
    SetClock(std::make_shared<FixedClock>(CalendarDate{d.day, d.month, ExpandYear(d.year)}));
    return true;
}

}  // namespace

std::optional<std::string> ApplyToday(const CliOptions& options) {
    if (options.today && !SetToday(*options.today))
        return "--today takes a date TT.MM.JJ, not " + *options.today;
    return std::nullopt;
}

int CliFail(const std::string& message) {
    std::cerr << "falbrix-cli: " << message << "\n";
    return 1;
}

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          const std::vector<std::string>& own, std::string& error,
                                          std::size_t operands, const char* missing,
                                          const std::vector<std::string>& flags, bool withoutFile) {
    CliOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Flags go into a set, so giving one twice is the same as giving it once.
        if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
            o.flags.insert(a);
            continue;
        }
        const bool isOwn = std::find(own.begin(), own.end(), a) != own.end();
        const bool takesValue =
            isOwn || a == "--today" || a == "--currencies" || a == "--code-file";
        // Guards each args[++i] below: an option in last place has no value to step to.
        if (takesValue && i + 1 == args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        if (isOwn) {
            // The value is taken unseen, even if it looks like an option: "--out --rate" stores
            // "--rate" under "--out". Own options collect their values, whereas a repeated
            // --today, --currencies or --code-file keeps the last.
            o.own[a].push_back(args[++i]);
        } else if (a == "--today") {
            o.today = args[++i];
        } else if (a == "--currencies") {
            o.currencies = args[++i];
        } else if (a == "--code-file") {
            o.codeFile = args[++i];
        } else if (a.starts_with("--") || withoutFile ||
                   (!o.file.empty() && o.operands.size() == operands)) {
            // Three cases end here: an unknown option, a name given to a command without FILE, and
            // one name too many. With `operands` 1, "a b c" fills file with a and operands with b,
            // and c is refused.
            error = "unexpected argument " + a;
            return std::nullopt;
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            o.operands.push_back(a);
        }
    }
    if (!withoutFile && (o.file.empty() || o.operands.size() < operands)) {
        error = missing;
        return std::nullopt;
    }
    return o;
}

std::optional<std::string> LoadForCli(const CliOptions& options, CurrencyTable& currencies,
                                      PortfolioFileContent& content, SessionKey* keep, CliTable use,
                                      std::vector<std::uint8_t>* ownArchive) {
    if (auto failure = ApplyToday(options)) return failure;
    std::string source;
    if (!LoadCurrencies(options, currencies, source))
        return "cannot read the currency table " + *options.currencies;
    // The caller writes this table back, so it must not pass through the conversion below.
    if (use == CliTable::kAsStored)
        return OpenForCli(options, &currencies, content, keep, ownArchive);

    // Prepared only once the table is in the portfolio's currency.
    PortfolioFileContent opened;
    // No table is handed over, since the home currency that decides about converting it is known
    // only from the opened header. Working on `opened` leaves `content` untouched when there is no
    // fixed rate.
    if (auto failure = OpenForCli(options, nullptr, opened, keep, ownArchive)) return failure;
    // Taken before MatchTableToHome, which may convert the table and with it row 0; the messages
    // need the old currency.
    const std::string tableHome = currencies.Code(0);
    const std::string home = opened.portfolio.header.TradeCurrency();
    switch (MatchTableToHome(currencies, home)) {
        case TableMatch::kSame:
            break;
        case TableMatch::kConverted:
            std::cerr << (source.empty() ? std::string("Die eingebaute Währungstabelle") : source)
                      << " ist in " << tableHome << "; für dieses Depot in " << home
                      << " umgerechnet\n";
            break;
        case TableMatch::kNoFixedRate:
            return options.file + " is in " + home + ", but " +
                   (source.empty() ? std::string("the built-in currency table") : source) +
                   " is in " + tableHome + ", and there is no fixed rate between them";
    }
    PrepareLoadedPortfolio(opened.portfolio, currencies);
    content = std::move(opened);
    return std::nullopt;
}

}  // namespace falbrix
