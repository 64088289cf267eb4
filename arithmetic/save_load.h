// The cores of the save and load commands.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

// Where the code of a protected portfolio comes from when it is opened:
// the PASSW dialog of the window, a code file of the command-line tool.
class CodeSource {
  public:
    virtual ~CodeSource() = default;
    // The code as cp1252 bytes; nullopt when none is given (the caller then
    // treats the code as wrong). The caller wipes what it gets.
    virtual std::optional<std::string> Code() = 0;
};

struct OpenRequest {
    std::int16_t dataVersion;
    // The table the opened portfolio is prepared with for today; nullptr
    // leaves it as stored (check and dump show the file itself).
    const CurrencyTable* currencies;
    // nullptr: no code is asked for, as the command-line tool has always
    // read a file whatever its prompt says.
    CodeSource* codes = nullptr;
};

enum class OpenOutcome {
    kOpened,
    kUnreadable,       // the file could not be read (status says why)
    kWrongCode,        // the code given does not match
    kCodeUnavailable,  // a hashed code could not be checked
};

struct OpenResult {
    OpenOutcome outcome = OpenOutcome::kUnreadable;
    ReadStatus status;
    bool ok() const { return outcome == OpenOutcome::kOpened; }
};

// The one way a portfolio file is opened, by the window, the command-line
// tool and the fuzz targets: read it into new objects, ask its code when it
// is protected and a code source is given, then prepare it for today
// (PrepareLoadedPortfolio) when a table is given. `loaded` is replaced only when it opened; on any
// other outcome it stays as it was.
OpenResult OpenPortfolio(const std::string& path, const OpenRequest& request,
                         PortfolioFileContent& loaded);
// The same for a file image already in memory.
OpenResult OpenPortfolioImage(std::span<const std::uint8_t> image, const OpenRequest& request,
                              PortfolioFileContent& loaded);

}  // namespace falbrix
