// What the falbrix-cli commands that load a portfolio share: FILE, the
// options --today and --currencies, and loading FILE as the program does.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/currency_table.h"
#include "data/portfolio.h"

namespace falbrix {

struct CliOptions {
    std::string file;
    std::optional<std::string> today;
    std::optional<std::string> currencies;
    std::map<std::string, std::string> own;  // the command's own options, by name
};

// FILE and the options; `own` names the command's options that take a value.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          const std::vector<std::string>& own, std::string& error);

// Fixes today's date, reads the currency table (the named file, else
// Waehrung.W10 here when readable, else the built-in table) and loads FILE
// as the program does. An error message, or nullopt.
std::optional<std::string> LoadForCli(const CliOptions& options, CurrencyTable& currencies,
                                      PortfolioFileContent& content);

// Fixes the program clock to a date TT.MM.JJ; false for any other text.
bool SetToday(const std::string& text);

// Writes "falbrix-cli: message" to stderr; the failing exit status.
int CliFail(const std::string& message);

}  // namespace falbrix
