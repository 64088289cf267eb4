/*
 * Converts doubles to the 6-byte form by moving bit fields, not by arithmetic. EncodeReal48 does
 * all rounding and clamping; FromDouble and RoundToReal48 go through it, while FromBytes and
 * ToBytes copy the six bytes untouched.
 */
#include "data/real48.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace falbrix {

namespace {

constexpr int kBias = 129;
constexpr int kMantissaBits = 39;
constexpr std::uint64_t kMantissaMask = (std::uint64_t{1} << kMantissaBits) - 1;

}  // namespace

void EncodeReal48(double value, std::uint8_t* p) {
    // The early returns below rely on these zeros: exponent byte 0 decodes as 0.0.
    std::memset(p, 0, 6);
    if (std::isnan(value) || value == 0.0) return;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (exponent == 0) return;  // double subnormals lie far below the smallest Real48
    std::uint64_t mantissa = 0;
    if (exponent == 0x7FF) {
        // Comes to 1150, so stored becomes 256 and takes the clamp.
        exponent = 255 - kBias + 1023 + 1;  // infinity saturates below
    } else {
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        constexpr int kDrop = 52 - kMantissaBits;
        constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDrop - 1);
        mantissa = fraction >> kDrop;
        const std::uint64_t rest = fraction & ((std::uint64_t{1} << kDrop) - 1);
        // Of the 13 dropped bits, 4096 is an exact tie and goes to the even mantissa; 4097 rounds
        // up.
        if (rest > kHalf || (rest == kHalf && (mantissa & 1))) {
            ++mantissa;
            if (mantissa > kMantissaMask) {
                // All 39 bits were ones, so the carry yields the next power of two.
                mantissa = 0;
                ++exponent;
            }
        }
    }
    // For 1.0 this is 1023 - 1023 + 129 = 129.
    int stored = exponent - 1023 + kBias;
    if (stored < 1) return;  // below the smallest Real48
    if (stored > 255) {
        stored = 255;
        mantissa = kMantissaMask;
    }
    p[0] = static_cast<std::uint8_t>(stored);
    for (int i = 1; i <= 4; ++i) p[i] = static_cast<std::uint8_t>(mantissa >> (8 * (i - 1)));
    // Mantissa bits 32 to 38 share this byte with the sign.
    p[5] = static_cast<std::uint8_t>(((mantissa >> 32) & 0x7F) | (negative ? 0x80 : 0));
}

double RoundToReal48(double value) {
    std::uint8_t b[6];
    EncodeReal48(value, b);
    return DecodeReal48(b);
}

double Real48::ToDouble() const {
    return DecodeReal48(bytes.data());
}

Real48 Real48::FromDouble(double value) {
    Real48 r;
    EncodeReal48(value, r.bytes.data());
    return r;
}

Real48 Real48::FromBytes(const std::uint8_t* p) {
    Real48 r;
    std::memcpy(r.bytes.data(), p, 6);
    return r;
}

void Real48::ToBytes(std::uint8_t* p) const {
    std::memcpy(p, bytes.data(), 6);
}

}  // namespace falbrix
