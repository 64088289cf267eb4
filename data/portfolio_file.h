// The portfolio file: FileVersion, Portfolio, TransactionList and SpareList
// as stored objects, nothing before or after.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/file_io.h"
#include "data/portfolio.h"
#include "data/stored_objects.h"

namespace falbrix {

inline constexpr std::size_t kStoredPositionSize = 2 + 292;
inline constexpr std::size_t kStoredSpareEntrySize = 2 + 65;
inline constexpr std::size_t kEmptyPortfolioFileSize = 545;
// The largest file the format can describe: every list at its 16-bit bound.
inline constexpr std::size_t kMaxPortfolioFileSize =
    kEmptyPortfolioFileSize +
    std::size_t{kMaxListItems} * (2 * kStoredPositionSize + kStoredSpareEntrySize);

// The byte image of a portfolio file.
std::vector<std::uint8_t> EncodePortfolioFile(const FileVersion& version,
                                              const PortfolioFileContent& content);

// Reads a byte image. The version must equal dataVersion. `out` is replaced
// only when the whole image was read without fault.
ReadStatus DecodePortfolioFile(std::span<const std::uint8_t> image, std::int16_t dataVersion,
                               PortfolioFileContent& out);

// The same for the file `file` is open on, decoded as it is read: each
// record goes from the stream's buffer into its list, so a load takes fresh
// memory only for the records. A failed read is kCannotOpen.
ReadStatus DecodePortfolioFile(FileStream& file, std::int16_t dataVersion,
                               PortfolioFileContent& out);

// Writes the file atomically; false (and the old file as it was) on failure.
bool WritePortfolioFile(const std::string& path, const FileVersion& version,
                        const PortfolioFileContent& content);

// Reads the file; `out` is replaced only on success.
ReadStatus ReadPortfolioFile(const std::string& path, std::int16_t dataVersion,
                             PortfolioFileContent& out);

}  // namespace falbrix
