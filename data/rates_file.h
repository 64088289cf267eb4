// The euro foreign exchange reference rates as the European Central Bank
// publishes them: the daily CSV, the history CSV (newest row first, "N/A"
// where a rate is missing), either inside its .zip, or the daily or
// history XML. All give units of a currency per 1 EUR. The newest date is
// what the currency table takes; every date goes into the price archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace falbrix {

// Larger than any file of these forms will become (the whole history is a
// few MiB unpacked); a bigger file, or a zip entry that unpacks to more, is
// refused before it is read into memory.
inline constexpr std::size_t kMaxRatesFileBytes = std::size_t{64} << 20;

struct EuroRates {
    std::string date;                       // "2026-12-16"
    std::map<std::string, double> perEuro;  // ISO code -> units per 1 EUR
};

// Every rate of every date of a file, compactly: a long history has some
// 7000 dates of 30 and more currencies.
struct EuroRateHistory {
    std::vector<std::string> codes;  // ISO codes, indexed by Entry::code
    struct Entry {
        std::string date;  // "2026-12-16"
        int code = 0;
        double perEuro = 0;
    };
    std::vector<Entry> entries;  // in the file's order
};

// The rates, or a message in German for the user and no rates.
struct RatesReadResult {
    std::optional<EuroRates> rates;  // of the newest date
    std::string error;
    EuroRateHistory history;  // every date, when rates were read
};

// Tells the form by its content (a zip, XML, else CSV).
RatesReadResult ParseRatesImage(std::span<const std::uint8_t> bytes);
RatesReadResult ParseRatesCsv(std::string_view text);
RatesReadResult ParseRatesXml(std::string_view text);

RatesReadResult ReadRatesFile(const std::string& path);

}  // namespace falbrix
