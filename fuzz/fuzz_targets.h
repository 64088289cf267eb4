// What each fuzz target does with one input. The libFuzzer executables and
// the corpus replay of the tests run the same functions, so an input that
// once broke a promise keeps being checked by ./test.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace falbrix::fuzz {

// Each returns the promise the input broke, or an empty string when it kept
// all of them. Faults the sanitizers see end the process instead.
using TargetFunction = std::string (*)(std::span<const std::uint8_t> input);

// The portfolio reader: a decoded image encodes to bytes that decode again
// and encode to the same bytes.
std::string PortfolioFileTarget(std::span<const std::uint8_t> input);

// What opening a portfolio does with its bytes: decode, prepare for today,
// the totals and balances, the lines of every view, and the bytes a save
// writes (scratch copy and target).
std::string LoadPathTarget(std::span<const std::uint8_t> input);

// The currency and settings readers on the same bytes.
std::string ConfigFilesTarget(std::span<const std::uint8_t> input);

// The readers of the euro reference rate files (CSV, zip, XML, told apart by
// content) and the import into the currency table: a refusal says why and
// changes nothing; rates read are positive, dated and under ISO codes.
std::string RatesFileTarget(std::span<const std::uint8_t> input);
// The price list reader: never a crash; a file it reads gives rows after
// the header, in order, on lines the file has, with UTF-8 texts, as many as
// its first pass counted, and the same rows read in pieces of a few bytes
// (a price history as the security the caller names); the import books at
// most one price per good row.
std::string PriceFileTarget(std::span<const std::uint8_t> input);

// The reader of the sealed form on the keyed path (a cheap derivation in
// place of Argon2id, the code kSealedFuzzCode): never a crash; an input that
// opens does not open with another code, and seals again to a file that
// opens to the same portfolio.
std::string SealedFileTarget(std::span<const std::uint8_t> input);
inline constexpr const char* kSealedFuzzCode = "B\xE4r1";
// The sealed file of a plain image as SealedFileTarget opens it (the seeds
// of its corpus); empty when it cannot be sealed.
std::vector<std::uint8_t> SealedForFuzzing(std::span<const std::uint8_t> plain,
                                           const char* code = kSealedFuzzCode);

struct Target {
    const char* name;  // also the folder of its corpus under fuzz/corpus/
    TargetFunction run;
};

inline constexpr Target kTargets[] = {
    {"portfolio_file", &PortfolioFileTarget}, {"load_path", &LoadPathTarget},
    {"config_files", &ConfigFilesTarget},     {"rates_file", &RatesFileTarget},
    {"price_file", &PriceFileTarget},         {"sealed_file", &SealedFileTarget},
};

}  // namespace falbrix::fuzz
