#include "data/numbers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace falbrix {

std::string ExactFixedText(double x, int width, int decimals) {
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(x)) x = 0.0;  // never shown: stored values are finite
    // glibc prints the exact binary value to any precision; 45 places are far
    // beyond the decimals in use, so rounding the digit string ourselves is
    // exact and lets halfway cases go away from zero, as a bookkeeper expects.
    char digits[400];
    const int n = std::snprintf(digits, sizeof digits, "%.45f", std::fabs(x));
    std::string s(digits, n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::size_t point = s.find('.');
    const std::size_t keep = point + (decimals > 0 ? 1 + decimals : 0);
    const bool roundUp = s[point + 1 + decimals] >= '5';
    s.resize(keep);
    if (roundUp) {
        std::size_t i = s.size();
        bool carry = true;
        while (carry && i > 0) {
            --i;
            if (s[i] == '.') continue;
            if (s[i] == '9') {
                s[i] = '0';
            } else {
                ++s[i];
                carry = false;
            }
        }
        if (carry) s.insert(s.begin(), '1');
    }
    // A remainder that rounds to zero is shown as zero, never "-0.00".
    if (x < 0 && s.find_first_not_of("0.") != std::string::npos) s.insert(s.begin(), '-');
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
    return s;
}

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
        out += ExactFixedText(x, width, decimals);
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

    const bool minus = x < 0 && n != 0;  // no "-0.00" for a remainder that rounds to zero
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
    if (minus) *--p = '-';
    // Leading blanks into the same buffer, so the text is appended at once.
    while (end - p < width && p > buffer) *--p = ' ';
    const auto length = static_cast<int>(end - p);
    if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
    out.append(p, static_cast<std::size_t>(length));
}

std::string FixedText(double x, int width, int decimals) {
    std::string out;
    AppendFixedText(out, x, width, decimals);
    return out;
}

int NominalDecimals(double nominal, bool faceValue, int many) {
    if (nominal == std::floor(nominal)) return 0;
    if (!faceValue) return many;
    // A stored cent amount is off by far less than this, any third decimal
    // by far more.
    const double cents = nominal * 100.0;
    return std::fabs(cents - std::round(cents)) <= std::fabs(cents) * 1e-10 ? 2 : many;
}

std::string CompactText(double x, int width, int decimals) {
    return RemoveBlanks(FixedText(x, width, decimals));
}

std::string RemoveBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

void NormalizeDecimal(std::string& text) {
    const std::size_t n = text.size() < 16 ? text.size() : 16;
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] == ',' || text[i] == ';') text[i] = '.';
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
        int exponent = 0;
        while (i < text.size() && IsDigit(text[i])) {
            exponent = exponent * 10 + (text[i++] - '0');
            if (exponent > 63) return std::nullopt;
        }
    }
    if (i != text.size()) return std::nullopt;
    // from_chars is locale-independent (a German locale would want ","); it
    // takes neither a leading "+" nor ".5" without help.
    std::string plain(text.substr(start));
    bool negative = false;
    if (plain[0] == '+' || plain[0] == '-') {
        negative = plain[0] == '-';
        plain.erase(0, 1);
    }
    if (plain[0] == '.') plain.insert(plain.begin(), '0');
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec != std::errc{} || result.ptr != plain.data() + plain.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> NumberEntry(std::string_view fieldText, std::size_t characterLimit) {
    std::string text(fieldText.substr(0, characterLimit));
    NormalizeDecimal(text);
    return ReadNumber(text);
}

}  // namespace falbrix
