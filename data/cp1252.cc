/*
 * Converts text between cp1252 bytes and UTF-8, with Unicode code points as the step in between.
 * One table serves both directions: it is indexed by byte on the way to UTF-8 and searched by code
 * point on the way back. The first direction accepts any input, while the second gives up on the
 * whole text at the first character it cannot convert.
 */
#include "data/cp1252.h"

#include <array>
#include <cstdint>

namespace falbrix {

namespace {

// Code points of the bytes 0x80 to 0x9F; the rest of cp1252 equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code points 0x80 to 0x9F skip the direct case and must be found in the table. So 0x20AC gives
// byte 0x80 and 0x81 gives itself, but 0x80 has no entry and yields nullopt.
std::optional<std::uint8_t> ByteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<std::uint8_t>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // Three bytes are enough, because the largest code point that arrives here is 0x2122 from
        // the table.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

bool HasCp1252Form(char32_t codePoint) {
    return ByteOf(codePoint).has_value();
}

std::string Utf8FromCp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // char may be signed; without the cast, bytes from 0x80 up could turn negative and miss
        // the table range.
        const auto b = static_cast<std::uint8_t>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t{b});
    }
    return out;
}

std::optional<std::string> Cp1252FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // The last continuation byte sits at i + extra and must lie inside the text; a character
        // cut off at the end is refused before the loop reads it.
        if (i + extra >= utf8.size()) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits: C3 BC starts with 3 and becomes 3 * 64 + 60 =
            // 0xFC.
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms would smuggle a second spelling of a character.
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // Indexed by the number of extra bytes: C0 80 decodes to 0, below the 0x80 that a two-byte
        // form needs, and is refused.
        if (cp < kMinimum[extra]) return std::nullopt;
        const auto byte = ByteOf(cp);
        if (!byte) return std::nullopt;
        out.push_back(static_cast<char>(*byte));
        i += 1 + extra;
    }
    return out;
}

}  // namespace falbrix
