// What the falbrix-cli commands that load a portfolio share: FILE, the
// options --today and --currencies, and loading FILE as the program does.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/currency_table.h"
#include "data/portfolio.h"

namespace falbrix {
class SessionKey;
}

namespace falbrix {

struct CliOptions {
    std::string file;
    std::vector<std::string> operands;  // the names after FILE, for commands that take more
    std::optional<std::string> today;
    std::optional<std::string> currencies;
    std::optional<std::string> codeFile;  // --code-file: the code of a sealed FILE
    // The command's own options by name, every value in the order given.
    std::map<std::string, std::vector<std::string>> own;
    std::set<std::string> flags;  // the options without a value that were given

    // The value of one of the command's own options, the last when it was
    // given more than once.
    std::optional<std::string> Own(const std::string& name) const {
        const auto found = own.find(name);
        if (found == own.end()) return std::nullopt;
        return found->second.back();
    }
    // Every value of an option that may be given more than once.
    std::vector<std::string> All(const std::string& name) const {
        const auto found = own.find(name);
        return found == own.end() ? std::vector<std::string>{} : found->second;
    }
    bool Flag(const std::string& name) const { return flags.count(name) != 0; }
};

// FILE, `operands` more names and the options; `own` names the command's
// options that take a value, `flags` those without one. `missing` is the
// error when names are missing. `withoutFile`: options only, no FILE.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          const std::vector<std::string>& own, std::string& error,
                                          std::size_t operands = 0,
                                          const char* missing = "no portfolio file given",
                                          const std::vector<std::string>& flags = {},
                                          bool withoutFile = false);

// The table a command gets beside its portfolio.
enum class CliTable {
    // In the portfolio's home currency (MatchTableToHome): converted in
    // memory, with a note on stderr, when the file is in another currency
    // with a fixed rate; refused when there is none. Never to be written.
    kForThePortfolio,
    // As the file holds it, for the commands that write the table back.
    kAsStored,
};

// Fixes today's date, reads the currency table (the named file, else
// Waehrung.W10 here when readable, else the built-in table) and loads FILE
// as the program does, a sealed one with its code (OpenForCli), prepared
// with the table `use` asks for. A command that saves FILE again passes
// `keep`, which then holds the key a protected portfolio is sealed with. An
// error message, or nullopt.
// `ownArchive` receives the image of the price archive a sealed FILE carries.
std::optional<std::string> LoadForCli(const CliOptions& options, CurrencyTable& currencies,
                                      PortfolioFileContent& content, SessionKey* keep = nullptr,
                                      CliTable use = CliTable::kForThePortfolio,
                                      std::vector<std::uint8_t>* ownArchive = nullptr);

// Fixes the program clock to the date of --today, when it is given. An
// error message, or nullopt.
std::optional<std::string> ApplyToday(const CliOptions& options);

// Writes "falbrix-cli: message" to stderr; the failing exit status.
int CliFail(const std::string& message);

}  // namespace falbrix
