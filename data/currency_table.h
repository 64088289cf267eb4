// The twenty currencies shared by every portfolio, and the program settings,
// each kept in a small file of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "data/record.h"
#include "data/stored_objects.h"

namespace falbrix {

inline constexpr int kCurrencyRows = 20;
// The code of the rows a new table leaves free for the user ("No Name").
inline constexpr const char* kUnusedCurrencyCode = "NN";
inline constexpr std::size_t kCurrencyRowSize = 27;

// 20 rows of Name (16), Code (5) and Rate (Real48); row 0 is the home currency.
class CurrencyTable : public RecordImage<kCurrencyRows * kCurrencyRowSize> {
  public:
    static constexpr std::size_t kNameWidth = 16;
    static constexpr std::size_t kCodeWidth = 5;
    static constexpr std::size_t kCodeOffset = 16;
    static constexpr std::size_t kRateOffset = 21;

    static CurrencyTable Defaults();

    // A row number outside 0..19 (from a damaged record) reads as row 0, the
    // home currency, rather than past the table.
    static int ValidRow(int row) { return row >= 0 && row < kCurrencyRows ? row : 0; }

    std::string Name(int row) const { return TextAt(RowAt(row), kNameWidth); }
    std::string Code(int row) const { return TextAt(RowAt(row) + kCodeOffset, kCodeWidth); }
    double Rate(int row) const { return RealAt(RowAt(row) + kRateOffset); }
    bool SetName(int row, std::string_view utf8) { return SetTextAt(RowAt(row), kNameWidth, utf8); }
    bool SetCode(int row, std::string_view utf8) {
        return SetTextAt(RowAt(row) + kCodeOffset, kCodeWidth, utf8);
    }
    void SetRate(int row, double rate) { SetRealAt(RowAt(row) + kRateOffset, rate); }

  private:
    static std::size_t RowAt(int row) {
        return kCurrencyRowSize * static_cast<std::size_t>(ValidRow(row));
    }
};

// Row 0 always holds the portfolio's trade currency ("DM", "ÖS" or "SFR"),
// rows 9 and 10 the other two. Puts the names, codes and the fixed rates of
// that arrangement in place; a rate not fixed by it stays the rate that stood
// in its row. Other rows, and any other text, change nothing.
void ArrangeForTradeCurrency(CurrencyTable& table, std::string_view tradeCurrency);

inline constexpr std::size_t kSettingsSize = 4;

struct ProgramSettings {
    std::int16_t FontSize = 0;     // 0 small, 1 medium, 2 large main window
    std::int16_t DataVersion = 1;  // the portfolio file version the program reads
};

// What reading a configuration file gave: ok when the whole object was read;
// objectRead when at least its type number was right, so that the object,
// with the defaults where the file ended early, replaced the one in memory.
struct ConfigReadResult {
    bool ok = false;
    bool objectRead = false;
};

ConfigReadResult LoadCurrencyTable(const std::string& path, CurrencyTable& table);
bool SaveCurrencyTable(const std::string& path, const CurrencyTable& table);
ConfigReadResult LoadSettings(const std::string& path, ProgramSettings& settings);
bool SaveSettings(const std::string& path, const ProgramSettings& settings);

// The same from a byte image of the file (the readers above read at most
// the type number and the object's bytes, and ignore anything after them).
ConfigReadResult DecodeCurrencyFile(std::span<const std::uint8_t> image, CurrencyTable& table);
ConfigReadResult DecodeSettingsFile(std::span<const std::uint8_t> image, ProgramSettings& settings);

std::vector<std::uint8_t> EncodeCurrencyFile(const CurrencyTable& table);
std::vector<std::uint8_t> EncodeSettingsFile(const ProgramSettings& settings);

}  // namespace falbrix
