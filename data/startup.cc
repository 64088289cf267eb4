/*
 * Builds the program's data at start: the directory is settled first, because both file paths
 * derive from it, then each file is loaded or, failing that, written.
 */
#include "data/startup.h"

namespace falbrix {

ProgramData StartupData(std::filesystem::path directory) {
    ProgramData data;
    // The overloads taking ec report errors there instead of throwing.
    std::error_code ec;
    data.config.directory = directory.empty() ? std::filesystem::current_path(ec) : directory;
    // Anchor relative directories too, for the same reason.
    data.config.directory = std::filesystem::absolute(data.config.directory, ec);

    if (!LoadCurrencyTable(data.config.CurrencyFile(), data.currencies).ok)
        SaveCurrencyTable(data.config.CurrencyFile(), data.currencies);
    if (!LoadSettings(data.config.SettingsFile(), data.settings).ok)
        SaveSettings(data.config.SettingsFile(), data.settings);
    return data;
}

}  // namespace falbrix
