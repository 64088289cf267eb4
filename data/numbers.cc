#include "data/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace falbrix {

std::string FixedText(double x, int width, int decimals) {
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
    if (x < 0) s.insert(s.begin(), '-');
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
    return s;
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
