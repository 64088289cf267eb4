#include "shell/column_text.h"

#include <cmath>
#include <cstdint>

#include "data/numbers.h"

namespace falbrix {

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr int kMaxFastDecimals = 9;
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

void AppendFixedText(std::string& out, double x, int width, int decimals) {
    if (decimals < 0) decimals = 0;
    const double magnitude = std::fabs(x);
    const double scale = decimals <= kMaxFastDecimals ? kPowersOfTen[decimals] : 0.0;
    const double scaled = magnitude * scale;
    if (scale == 0.0 || !(scaled < 0x1p52)) {
        out += FixedText(x, width, decimals);
        return;
    }

    // FixedText rounds the exact binary value, halfway cases away from zero.
    // The product above is rounded, so its floor may be one too high; the
    // sign of the exact |x| * 10^d - (k + 0.5), which one fused rounding
    // keeps, decides either way (a zero residue is a halfway case: up).
    double units = std::floor(scaled);
    if (std::fma(magnitude, scale, -(units + 0.5)) >= 0.0) units += 1.0;
    std::uint64_t n = static_cast<std::uint64_t>(units);

    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* p = end;
    int fraction = decimals;
    // Digits from the right: the decimals, then the point, then at least one
    // integer digit.
    while (fraction >= 2) {
        const auto pair = static_cast<std::size_t>(n % 100) * 2;
        n /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
        fraction -= 2;
    }
    if (fraction == 1) {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (x < 0) *--p = '-';

    const auto length = static_cast<int>(end - p);
    if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
    out.append(p, static_cast<std::size_t>(length));
}

}  // namespace falbrix
