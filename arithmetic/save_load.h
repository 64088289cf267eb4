// The cores of the save and load commands.
#pragma once

#include <string>

#include "data/currency_table.h"
#include "data/portfolio.h"
#include "data/stored_objects.h"

namespace falbrix {

// The copy of the unchanged portfolio that every save leaves beside its target.
inline constexpr const char* kScratchFileName = "Srctch.dat";

struct SaveResult {
    bool scratchWritten = false;
    bool targetWritten = false;  // what the caller reports
};

// Writes `content` unchanged to the scratch file in the target's directory,
// then a copy carrying today's reference snapshot (PrepareSave) atomically
// to `target`. `content` itself is never changed, whatever fails: the
// program keeps comparing with the references it loaded.
SaveResult SavePortfolio(const PortfolioFileContent& content, const CurrencyTable& currencies,
                         const FileVersion& version, const std::string& target);

// Reads `path` into new objects and prepares them for today
// (PrepareLoadedPortfolio). `loaded` is replaced only on success; on any
// failure it stays as it was.
ReadStatus LoadPortfolio(const std::string& path, std::int16_t dataVersion,
                         const CurrencyTable& currencies, PortfolioFileContent& loaded);

}  // namespace falbrix
