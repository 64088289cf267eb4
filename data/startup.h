// The program-wide data objects and their creation at start.
#pragma once

#include <filesystem>

#include "data/currency_table.h"
#include "data/portfolio.h"

namespace falbrix {

inline constexpr const char* kCurrencyFileName = "Waehrung.W10";
inline constexpr const char* kSettingsFileName = "Falkonf.cfg";

// Where the two configuration files live: the directory that was current when
// the program started, so a later change of directory does not move them.
struct ConfigLocation {
    std::filesystem::path directory;
    std::filesystem::path currencyFile;  // another currency file than the directory's, if set
    std::string CurrencyFile() const {
        return currencyFile.empty() ? (directory / kCurrencyFileName).string()
                                    : currencyFile.string();
    }
    std::string SettingsFile() const { return (directory / kSettingsFileName).string(); }
};

// Everything that exists once while the program runs.
struct ProgramData {
    PortfolioFileContent content;
    CurrencyTable currencies = CurrencyTable::Defaults();
    ProgramSettings settings;
    FileVersion fileVersion;
    ConfigLocation config;
};

// Creates the default objects and reads the currency and settings files from
// `directory` (the current directory when empty); a file that cannot be read
// is written back, with the defaults where nothing was read.
ProgramData StartupData(std::filesystem::path directory = {});

}  // namespace falbrix
