/*
 * Builds the default currency table, rearranges it for a trade currency, and stores it and the
 * program settings in small files. Both kinds of file hold a type number followed by the object's
 * bytes. Loading reads a bounded prefix of the file and decodes it over a set of defaults, so a
 * short file still gives a complete object. The caller's object changes only when the type number
 * matched.
 */
#include "data/currency_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/file_io.h"

namespace falbrix {

namespace {

// The position in the array below is the row in the table, and ArrangeForTradeCurrency relies on
// it: row 0 is the mark, row 9 the Swiss franc, row 10 the schilling.
struct DefaultRow {
    const char* name;
    const char* code;
    double rate;
};

constexpr DefaultRow kDefaultRows[] = {
    {"Deutsche Mark", "DM", 1.0},     {"US-Dollar", "US$", 1.6135},
    {"Austr. Dollar", "Au$", 1.2873}, {"Kanad. Dollar", "Ca$", 1.4438},
    {"Japan. Yen", "Yen", 0.01267},   {"Brit. Pfund", "BP", 2.907},
    {"Franz. Franc", "FF", 0.2926},   {"Span. Peseta", "SP", 0.0234},
    {"Ital. Lira", "IL", 0.001335},   {"Schw. Franken", "SFR", 1.1351},
    {"Öst. Schilling", "ÖS", 0.1421}, {"Holl. Gulden", "HG", 0.8875},
    {"Belg. Franc", "BF", 1.0},
};

// Reads "type number, then size bytes" into object; the unread part of an
// image that ends early keeps what object held (its defaults).
ConfigReadResult DecodeObject(std::span<const std::uint8_t> image, StoredType type,
                              std::uint8_t* object, std::size_t size) {
    ByteReader r(image);
    std::int16_t read = 0;
    // An image too short for the type number, or one of another type, leaves object untouched.
    if (!r.Int16(read) || read != static_cast<std::int16_t>(type)) return {};
    // Never copies more than the object holds or the image still has. With 3 of 4 bytes left,
    // three are copied, the last keeps its default, and the result reports an incomplete read.
    const std::size_t got = std::min(size, r.Remaining());
    std::span<const std::uint8_t> bytes;
    r.Bytes(got, bytes);
    std::memcpy(object, bytes.data(), got);
    return {got == size, true};
}

}  // namespace

CurrencyTable CurrencyTable::Defaults() {
    CurrencyTable t;
    for (int row = 0; row < kCurrencyRows; ++row) {
        // Thirteen rows have data of their own; any row from 13 on becomes an unused one with rate
        // 1.0.
        const bool named = row < static_cast<int>(std::size(kDefaultRows));
        t.SetName(row, named ? kDefaultRows[row].name : "No Name");
        t.SetCode(row, named ? kDefaultRows[row].code : kUnusedCurrencyCode);
        t.SetRate(row, named ? kDefaultRows[row].rate : 1.0);
    }
    return t;
}

// Puts the trade currency in row 0 and the other two of mark, franc and schilling in rows 9 and
// 10. Other rows are not touched, and any other trade currency leaves the table as it is.
void ArrangeForTradeCurrency(CurrencyTable& table, std::string_view tradeCurrency) {
    struct Entry {
        const char* name;
        const char* code;
        double rate;  // 0: the row keeps its rate
    };
    const Entry mark{"Deutsche Mark", "DM", 1.0};
    const auto set = [&](int row, const Entry& e) {
        table.SetName(row, e.name);
        table.SetCode(row, e.code);
        // Name and code change without the rate when the entry holds 0. Starting from the
        // defaults, "ÖS" leaves row 0 at 1.0, while row 10 goes from 0.1421 to 1.0 because the
        // mark brings its own rate.
        if (e.rate != 0.0) table.SetRate(row, e.rate);
    };
    if (tradeCurrency == "DM") {
        set(0, mark);
        set(9, {"Schw. Franken", "SFR", 1.1351});
        set(10, {"Öst. Schilling", "ÖS", 0.1421});
    } else if (tradeCurrency == "ÖS") {
        set(0, {"Öst. Schilling", "ÖS", 0});
        set(9, {"Schw. Franken", "SFR", 0});
        set(10, mark);
    } else if (tradeCurrency == "SFR") {
        set(0, {"Schw. Franken", "SFR", 0});
        set(9, mark);
        set(10, {"Öst. Schilling", "ÖS", 0});
    }
}

std::vector<std::uint8_t> EncodeCurrencyFile(const CurrencyTable& table) {
    ByteWriter w;
    w.Type(StoredType::kCurrencyTable);
    w.Bytes(table.Bytes());
    return w.Take();
}

// The order of the two numbers is the file layout; DecodeSettingsFile takes the font size from the
// first two bytes and the data version from the next two.
std::vector<std::uint8_t> EncodeSettingsFile(const ProgramSettings& settings) {
    ByteWriter w;
    w.Type(StoredType::kProgramSettings);
    w.Int16(settings.FontSize);
    w.Int16(settings.DataVersion);
    return w.Take();
}

ConfigReadResult DecodeCurrencyFile(std::span<const std::uint8_t> image, CurrencyTable& table) {
    // Decoding goes into a separate table, so a refused image cannot leave the caller's table half
    // overwritten, and rows beyond the end of a short image hold defaults.
    CurrencyTable read = CurrencyTable::Defaults();
    const ConfigReadResult result =
        DecodeObject(image, StoredType::kCurrencyTable, read.Bytes().data(), CurrencyTable::kSize);
    if (result.objectRead) table = read;
    return result;
}

ConfigReadResult DecodeSettingsFile(std::span<const std::uint8_t> image,
                                    ProgramSettings& settings) {
    // Defaults 0, 1 as little-endian bytes; what the file holds overwrites them.
    std::uint8_t bytes[4] = {0, 0, 1, 0};
    const ConfigReadResult result = DecodeObject(image, StoredType::kProgramSettings, bytes, 4);
    if (result.objectRead) {
        // Low byte first: 0x2C 0x01 gives 44 + 256 = 300. The cast brings back the sign, so 0xFF
        // 0xFF gives -1.
        settings.FontSize = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
        settings.DataVersion = static_cast<std::int16_t>(bytes[2] | (bytes[3] << 8));
    }
    return result;
}

// Only the bytes the object can hold are read; anything after them is ignored.
ConfigReadResult LoadCurrencyTable(const std::string& path, CurrencyTable& table) {
    std::vector<std::uint8_t> image;
    // The extra 2 bytes are the type number in front of the object. If the read fails, the table
    // stays as the caller passed it.
    if (!ReadFilePrefix(path, 2 + CurrencyTable::kSize, image)) return {};
    return DecodeCurrencyFile(image, table);
}

bool SaveCurrencyTable(const std::string& path, const CurrencyTable& table) {
    return WriteFileAtomically(path, EncodeCurrencyFile(table));
}

ConfigReadResult LoadSettings(const std::string& path, ProgramSettings& settings) {
    std::vector<std::uint8_t> image;
    if (!ReadFilePrefix(path, 2 + kSettingsSize, image)) return {};
    return DecodeSettingsFile(image, settings);
}

bool SaveSettings(const std::string& path, const ProgramSettings& settings) {
    return WriteFileAtomically(path, EncodeSettingsFile(settings));
}

}  // namespace falbrix
