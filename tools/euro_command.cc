#include "tools/euro_command.h"

#include <cctype>
#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "arithmetic/euro.h"
#include "arithmetic/save_load.h"
#include "data/numbers.h"
#include "data/startup.h"
#include "tools/cli_archive.h"
#include "tools/cli_options.h"
#include "tools/writer_lock.h"

namespace falbrix {

namespace {

// --rate as a dialog reads a number ("," or "." as the decimal point); only
// a positive number is a rate (its range is checked where it is used).
std::optional<double> ReadRate(std::string text) {
    NormalizeDecimal(text);
    const std::optional<double> rate = ReadNumber(text);
    if (!rate || !std::isfinite(*rate) || *rate <= 0) return std::nullopt;
    return rate;
}

// "EUR", "eur " and the like: the code as a user may have typed it.
bool IsEuro(const std::string& code) {
    std::string normal;
    for (char ch : code)
        if (ch != ' ') normal += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return normal == kEuroCode;
}

std::string RateText(double rate) {
    std::ostringstream out;
    out.precision(10);
    out << rate;
    return out.str();
}

// The units of the old home currency per EUR, or the refusal. A currency the
// Euro replaced has its fixed rate; a --rate that differs from it would
// silently give other amounts than every converted file, so it is refused.
// Any other currency (SFR) needs the user's rate.
std::optional<double> RateFor(const std::string& file, const std::string& home,
                              const std::optional<double>& given, std::string& refusal) {
    const std::optional<double> official = OfficialRate(home);
    if (official) {
        if (given && *given != *official) {
            refusal = file + " is in " + home + ", whose rate is fixed at " + RateText(*official) +
                      " " + home + " per EUR; --rate " + RateText(*given) +
                      " contradicts it; nothing was written";
            return std::nullopt;
        }
        return official;
    }
    if (!given) {
        refusal = file + " is in " + home + ", which has no fixed rate to the Euro: give --rate (" +
                  home + " per EUR); nothing was written";
        return std::nullopt;
    }
    if (!GivenRateInRange(*given)) {
        refusal = "--rate must lie between " + RateText(kMinGivenRate) + " and " +
                  RateText(kMaxGivenRate) + " " + home + " per EUR, not " + RateText(*given) +
                  "; nothing was written";
        return std::nullopt;
    }
    return given;
}

int Euro(const CliOptions& options) {
    const std::optional<std::string> out = options.Own("--out");
    if (!out) return CliFail("euro needs --out OUT; nothing was written");
    std::optional<double> given;
    if (const auto text = options.Own("--rate")) {
        given = ReadRate(*text);
        if (!given)
            return CliFail("--rate takes a positive number, not " + *text +
                           "; nothing was written");
    }

    // Held from before the read to after the save, so that no window opens
    // OUT in between (OUT may be FILE itself).
    FileLock lock;
    if (const auto refusal = LockForWriting(*out, lock)) return CliFail(*refusal);

    CurrencyTable currencies;
    PortfolioFileContent content;
    SessionKey key;
    PortfolioHistory history;
    // The table as the folder holds it: it is converted and written below.
    if (const auto failure =
            LoadWithHistory(options, currencies, content, history, &key, CliTable::kAsStored))
        return CliFail(*failure);

    const std::string home = content.portfolio.header.TradeCurrency();
    if (IsEuro(home)) return CliFail(options.file + " is already in EUR; nothing was written");
    std::string refusal;
    const std::optional<double> c = RateFor(options.file, home, given, refusal);
    if (!c) return CliFail(refusal);

    ConvertToEuro(content, *c);
    // The table is shared by the folder's portfolios: the first conversion
    // changes it, later ones find row 0 in EUR and leave it alone.
    const bool tableConverted = ConvertCurrencyTableToEuro(currencies, *c, home);

    // The portfolio first: when its save fails, neither file has changed.
    // The archive keeps its amounts in the currencies they were booked in.
    if (!SaveWithHistory(history, content, currencies, *out, &key))
        return CliFail("cannot write " + *out + "; " + options.file + " is unchanged");
    std::cout << options.file << " converted at " << RateText(*c) << " " << home
              << " per EUR, written to " << *out << "\n";

    // Without --currencies the folder's file, written also when it was missing,
    // as the program writes it at its start.
    const std::string currencyFile = options.currencies.value_or(kCurrencyFileName);
    if (!tableConverted) {
        std::cout << currencyFile << " left as it was (row 0 is " << currencies.Code(0) << ", not "
                  << home << ")\n";
        return 0;
    }
    if (!SaveCurrencyTable(currencyFile, currencies))
        return CliFail("cannot write the currency file " + currencyFile + "; " + *out +
                       " is written, the currency file is unchanged");
    std::cout << currencyFile << " converted to EUR\n";
    return 0;
}

}  // namespace

const CliCommand kEuroCommand{
    "euro",
    "euro FILE --out OUT [--rate R]\n"
    "                                 FILE in Euro, saved as OUT (may be FILE): DM and ÖS\n"
    "                                 at their fixed rate, SFR at R SFR per EUR; the currency\n"
    "                                 file is converted and written too while its first row\n"
    "                                 is still FILE's currency\n",
    {{"--out", "--rate"}},
    Euro};

}  // namespace falbrix
