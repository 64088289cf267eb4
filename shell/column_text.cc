#include "shell/column_text.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "data/numbers.h"

namespace falbrix {

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr std::uint64_t kPowersOfTenInt[] = {1,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int kMaxFastDecimals = 9;
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

void AppendFixedText(std::string& out, double x, int width, int decimals) {
    if (decimals < 0) decimals = 0;
    const double magnitude = std::fabs(x);
    if (decimals > kMaxFastDecimals || !(magnitude * kPowersOfTen[decimals] < 0x1p52)) {
        out += FixedText(x, width, decimals);
        return;
    }

    // FixedText rounds the exact binary value, halfway cases away from zero.
    // With |x| = m * 2^e the scaled value m * 10^d * 2^e is exact in 128 bits;
    // the bits shifted out decide the rounding.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int exponent = (biased == 0 ? 1 : biased) - 1075;
    const unsigned __int128 scaled =
        static_cast<unsigned __int128>(mantissa) * kPowersOfTenInt[decimals];
    std::uint64_t n = 0;
    if (exponent >= 0) {
        n = static_cast<std::uint64_t>(scaled << exponent);
    } else if (exponent > -128) {
        const int shift = -exponent;
        n = static_cast<std::uint64_t>(scaled >> shift);
        const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
        if (rest >= static_cast<unsigned __int128>(1) << (shift - 1)) ++n;
    }

    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* p = end;
    int places = decimals;
    // Digits from the right: the decimals, then the point, then at least one
    // integer digit.
    while (places >= 2) {
        const auto pair = static_cast<std::size_t>(n % 100) * 2;
        n /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
        places -= 2;
    }
    if (places == 1) {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (x < 0) *--p = '-';
    // Leading blanks into the same buffer, so the text is appended at once.
    while (end - p < width && p > buffer) *--p = ' ';
    const auto length = static_cast<int>(end - p);
    if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
    out.append(p, static_cast<std::size_t>(length));
}

}  // namespace falbrix
