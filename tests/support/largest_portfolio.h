// The largest portfolio file the format allows: 32,767 positions and as many
// sold records, written once per run into the temporary directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "data/currency_table.h"
#include "data/portfolio_file.h"

namespace falbrix::bench {

inline const std::string& LargestFile() {
    static const std::string path = [] {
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
        const auto file = std::filesystem::temp_directory_path() / "falbrix-bench-largest.fbq";
        if (!WritePortfolioFile(file.string(), FileVersion{}, content)) std::abort();
        return file.string();
    }();
    return path;
}

}  // namespace falbrix::bench
