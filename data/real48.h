// The 6-byte floating-point number in which every amount, price, rate and
// factor is stored: exponent byte (bias 129, 0 means zero), 39-bit mantissa
// with implicit leading 1, sign in the top bit of the last byte.
#pragma once

#include <array>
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

// Decodes the Real48 stored at p.
double DecodeReal48(const std::uint8_t* p);
// Stores the nearest Real48 of value at p.
void EncodeReal48(double value, std::uint8_t* p);
// The value a record would hold after storing value: DecodeReal48(EncodeReal48(value)).
double RoundToReal48(double value);

// The largest magnitude, (2 - 2^-39) * 2^126, and the smallest, 2^-128.
inline constexpr double kReal48Max = 0x1.fffffffffep+126;
inline constexpr double kReal48Min = 0x1p-128;

}  // namespace falbrix
