// The cores of the save and load commands.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "arithmetic/sealed_file.h"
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
//
// A protected portfolio (IsProtected) is written sealed, the scratch file
// too, with the session's key under a fresh nonce each; without a key
// nothing is written. Any other portfolio is written in the plain form,
// byte for byte as always except for its code: a plain file holds none
// (the "no code" text), since its code would open every sealed copy.
//
// `ownArchive`, the image of a sealed portfolio's own price archive, goes
// into both sealed files (format version 3); a plain file carries none.
SaveResult SavePortfolio(const PortfolioFileContent& content, const CurrencyTable& currencies,
                         const FileVersion& version, const std::string& target,
                         const SessionKey* key = nullptr,
                         std::span<const std::uint8_t> ownArchive = {});

// Writes `content`, without scratch file or snapshot, in the form a save
// gives it: sealed with `key` when it is protected, plain (and without its
// code) otherwise. False when nothing was written.
bool WriteStoredPortfolio(const std::string& path, const FileVersion& version,
                          const PortfolioFileContent& content, const SessionKey* key,
                          std::span<const std::uint8_t> ownArchive = {});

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
    // nullptr: no code is asked for a plain file, as the command-line tool
    // has always read one whatever its prompt says. A sealed file is always
    // asked for its code, before anything of it is read; without a source
    // it is refused as with a wrong code.
    CodeSource* codes = nullptr;
    // Where the key for the session's saves is kept: the key that opened a
    // sealed file, or one derived under a fresh salt from the code of a
    // plain protected file; cleared when no code was asked. Left alone when
    // the file did not open.
    SessionKey* keepKey = nullptr;
    // false: a plain protected file is read without its code, as the
    // command-line tool always has (it is in the clear on disk anyway).
    bool checkPlainCode = true;
    // Receives the image of the price archive a sealed file carries; emptied
    // when the file carries none. Left alone when the file did not open.
    std::vector<std::uint8_t>* ownArchive = nullptr;
};

enum class OpenOutcome {
    kOpened,
    kUnreadable,       // the file could not be read (status says why)
    kWrongCode,        // the code given does not match, or none was given
    kCodeUnavailable,  // a hashed code could not be checked
};

struct OpenResult {
    OpenOutcome outcome = OpenOutcome::kUnreadable;
    ReadStatus status;
    bool ok() const { return outcome == OpenOutcome::kOpened; }
};

// The one way a portfolio file is opened, by the window, the command-line
// tool and the fuzz targets: read it into new objects, ask its code when it
// is sealed, or protected and a code source is given, then prepare it for today
// (PrepareLoadedPortfolio) when a table is given. `loaded` is replaced only when it opened; on any
// other outcome it stays as it was.
OpenResult OpenPortfolio(const std::string& path, const OpenRequest& request,
                         PortfolioFileContent& loaded);
// The same for a file image already in memory.
OpenResult OpenPortfolioImage(std::span<const std::uint8_t> image, const OpenRequest& request,
                              PortfolioFileContent& loaded);

}  // namespace falbrix
