#include "tools/cli_options.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "arithmetic/save_load.h"
#include "data/clock.h"
#include "data/startup.h"
#include "tools/cli_code.h"

namespace falbrix {

namespace {

// The named currency file must be readable; the default one is used when it
// is, as the program would, and the default table otherwise.
bool LoadCurrencies(const CliOptions& o, CurrencyTable& table) {
    table = CurrencyTable::Defaults();
    if (o.currencies) return LoadCurrencyTable(*o.currencies, table).objectRead;
    CurrencyTable fromFile = CurrencyTable::Defaults();
    if (LoadCurrencyTable(kCurrencyFileName, fromFile).objectRead) table = fromFile;
    return true;
}

// Fixes the program clock to a date TT.MM.JJ; false for any other text.
bool SetToday(const std::string& text) {
    if (text.empty() || !IsDateShape(text)) return false;
    const DateParts d = ParseDateText(text);
    if (d.day < 1 || d.day > 31 || d.month < 1 || d.month > 12) return false;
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
                                          std::size_t operands, const char* missing) {
    CliOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool isOwn = std::find(own.begin(), own.end(), a) != own.end();
        const bool takesValue =
            isOwn || a == "--today" || a == "--currencies" || a == "--code-file";
        if (takesValue && i + 1 == args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        if (isOwn) {
            o.own[a] = args[++i];
        } else if (a == "--today") {
            o.today = args[++i];
        } else if (a == "--currencies") {
            o.currencies = args[++i];
        } else if (a == "--code-file") {
            o.codeFile = args[++i];
        } else if (a.starts_with("--") || (!o.file.empty() && o.operands.size() == operands)) {
            error = "unexpected argument " + a;
            return std::nullopt;
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            o.operands.push_back(a);
        }
    }
    if (o.file.empty() || o.operands.size() < operands) {
        error = missing;
        return std::nullopt;
    }
    return o;
}

std::optional<std::string> LoadForCli(const CliOptions& options, CurrencyTable& currencies,
                                      PortfolioFileContent& content, SessionKey* keep) {
    if (auto failure = ApplyToday(options)) return failure;
    if (!LoadCurrencies(options, currencies))
        return "cannot read the currency table " + *options.currencies;
    return OpenForCli(options, &currencies, content, keep);
}

}  // namespace falbrix
