// The 6-byte floating-point number in which every amount, price, rate and
// factor is stored: exponent byte (bias 129, 0 means zero), 39-bit mantissa
// with implicit leading 1, sign in the top bit of the last byte.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace falbrix {

struct Real48 {
    std::array<std::uint8_t, 6> bytes{};

    // The exact value of the six bytes (a double holds all 40 significant bits).
    double ToDouble() const;

    // The nearest Real48 (ties to even). Zero, magnitudes below the smallest
    // Real48 and NaN become six zero bytes; magnitudes above the largest
    // (infinity included) become the largest with their sign.
    static Real48 FromDouble(double value);

    static Real48 FromBytes(const std::uint8_t* p);
    void ToBytes(std::uint8_t* p) const;

    friend bool operator==(const Real48&, const Real48&) = default;
};

// Decodes the Real48 stored at p. Inline: lists decode thousands of fields.
inline double DecodeReal48(const std::uint8_t* p) {
    const int exponent = p[0];
    if (exponent == 0) return 0.0;
    std::uint64_t mantissa = 0;
    for (int i = 4; i >= 1; --i) mantissa = (mantissa << 8) | p[i];
    mantissa |= std::uint64_t{p[5] & 0x7Fu} << 32;
    // Rebuild as an IEEE double directly: the 39 mantissa bits become the top
    // of the 52-bit fraction, the exponent moves from bias 129 to bias 1023.
    const std::uint64_t sign = static_cast<std::uint64_t>(p[5] >> 7) << 63;
    const std::uint64_t ieeeExponent = static_cast<std::uint64_t>(exponent - 129 + 1023);
    const std::uint64_t bits = sign | (ieeeExponent << 52) | (mantissa << (52 - 39));
    return std::bit_cast<double>(bits);
}

// Stores the nearest Real48 of value at p.
void EncodeReal48(double value, std::uint8_t* p);
// The value a record would hold after storing value: DecodeReal48(EncodeReal48(value)).
double RoundToReal48(double value);

// The largest magnitude, (2 - 2^-39) * 2^126, and the smallest, 2^-128.
inline constexpr double kReal48Max = 0x1.fffffffffep+126;
inline constexpr double kReal48Min = 0x1p-128;

// Whether a positive number read from a file can be stored as it is: within
// the range above and not rounded to 0 (NaN never).
inline bool Real48HoldsPositive(double value) {
    return value >= kReal48Min && value <= kReal48Max && RoundToReal48(value) != 0;
}

}  // namespace falbrix
