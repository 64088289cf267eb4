// The largest portfolio the format allows: 32,767 positions and as many sold
// records, for the benchmarks and the tests of saves under faults.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/currency_table.h"
#include "data/portfolio_file.h"

namespace falbrix::testing {

inline PortfolioFileContent LargestContent() {
    PortfolioFileContent content;
    PositionList::ItemVector items(kMaxListItems);
    std::mt19937 random(42);
    for (int i = 0; i < kMaxListItems; ++i) {
        Position& p = items[static_cast<std::size_t>(i)];
        p.SetTitle("Wertpapier " + std::to_string(i));
        p.SetSecurityNo(std::to_string(100000 + i));
        p.SetKind(static_cast<std::int16_t>(i % 4));
        p.SetCurrencyIndex(static_cast<std::int16_t>(i % kCurrencyRows));
        p.SetNominal(random() % 1000 + 1);
        p.SetPurchasePrice(random() / 1e6);
        p.SetCurrentPrice(random() / 1e6);
        p.SetPurchaseDate("15.03.93");
        p.SetCurrentDate("16.12.26");
        p.SetInterestRate(p.IsBondKind() ? 6.5 : 0);
        p.SetInterestDate(p.IsBondKind() ? "01.07.98" : "00.00.00");
    }
    content.portfolio.positions.Restore(items, kMaxListItems, 10, 0, false);
    content.transactions.Restore(items, kMaxListItems, 10, 0, false);
    return content;
}

// Its file, written once per process into the temporary directory.
inline const std::string& LargestFile() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "falbrix-bench-largest.fbq";
        if (!WritePortfolioFile(file.string(), FileVersion{}, LargestContent())) std::abort();
        return file.string();
    }();
    return path;
}

// Reads a file as `cat` does, in 128 KiB blocks that are dropped: the
// least any load of it costs.
inline void ReadInBlocks(const std::string& path) {
    static std::vector<char> block(128 * 1024);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && ::read(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
}

}  // namespace falbrix::testing
