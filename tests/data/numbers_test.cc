/*
 * Checks how numbers become text and how typed text becomes a number. Output goes through
 * FixedText, its form without blanks, and a fast version that has to agree with the exact one
 * character for character. Input goes through NumberEntry, which cuts the text to the field's
 * limit and turns a comma or semicolon into a point before the stricter reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "data/numbers.h"
#include "data/real48.h"

namespace falbrix {
namespace {

struct FixedCase {
    double x;
    int width;
    int decimals;
    const char* text;
};

// The width is a minimum: shorter text is filled with blanks on the left, and 123456789.5 at width
// 8 still gets its 12 characters.
const FixedCase kFixed[] = {
    {12.6, 8, 0, "      13"},
    {123456789.5, 8, 2, "123456789.50"},
    {1234.5, 10, 2, "   1234.50"},
    // A remainder that rounds to zero loses its sign; one that does not keeps it.
    {-0.004, 10, 2, "      0.00"},
    {-1.1368683772161603e-13, 1, 2, "0.00"},
    {-0.4, 1, 0, "0"},
    {-1e-300, 1, 9, "0.000000000"},
    {-1e-30, 1, 45, "-0.000000000000000000000000000001000000000000000"},
    {-0.005, 1, 2, "-0.01"},
    {-0.5, 1, 0, "-1"},
    {0.0, 6, 2, "  0.00"},
    {-75.0, 9, 2, "   -75.00"},
    {2.5, 1, 0, "3"},  // halfway away from zero
    {-2.5, 1, 0, "-3"},
    {0.125, 1, 2, "0.13"},  // exactly halfway in binary
    {0.115, 1, 2, "0.12"},  // a little above 0.115 in binary
    {9.999, 1, 2, "10.00"},
    {999.5, 4, 0, "1000"},
    {1.7826087, 10, 7, " 1.7826087"},
    {1e20, 1, 0, "100000000000000000000"},
};

TEST(NumberText, FixedAndCompact) {
    for (const FixedCase& c : kFixed) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FixedText(c.x, c.width, c.decimals), c.text);
        // One table serves both forms, because the compact one equals the fixed one with its
        // blanks removed.
        EXPECT_EQ(CompactText(c.x, c.width, c.decimals), RemoveBlanks(c.text));
    }
}

TEST(NumberText, RemoveBlanksEverywhere) {
    EXPECT_EQ(RemoveBlanks(" 1 2 . 5 "), "12.5");
}

TEST(NumberText, NormalizeDecimalOnlyFirstSixteen) {
    std::string short_text = "12,5";
    NormalizeDecimal(short_text);
    EXPECT_EQ(short_text, "12.5");
    std::string semicolon = "1;5";
    NormalizeDecimal(semicolon);
    EXPECT_EQ(semicolon, "1.5");
    // The first comma is the 16th character and is replaced; the second is the 18th and stays.
    std::string long_text = "123456789012345,7,8";
    NormalizeDecimal(long_text);
    EXPECT_EQ(long_text, "123456789012345.7,8");
}

struct ReadCase {
    const char* text;
    bool ok;
    double value;
};

// Leading blanks are accepted, trailing and inner ones are not. Exponents work from -63 to 63, and
// 64 is refused in either direction. Refused texts carry the value 0 to match value_or below.
const ReadCase kRead[] = {
    {"12.5", true, 12.5}, {"  -3.5", true, -3.5},  {"+7", true, 7},       {"1.000", true, 1.0},
    {"1E3", true, 1000},  {"2.5e-2", true, 0.025}, {"1e+63", true, 1e63}, {"1e-63", true, 1e-63},
    {".5", true, 0.5},    {"5.", true, 5.0},       {"-.25", true, -0.25}, {"", false, 0},
    {"   ", false, 0},    {"12 ", false, 0},       {"1.000.5", false, 0}, {"1 000", false, 0},
    {"12,5", false, 0},  // NumberEntry normalises first; ReadNumber alone refuses
    {"abc", false, 0},    {"12a", false, 0},       {".", false, 0},       {"-", false, 0},
    {"1e", false, 0},     {"1e64", false, 0},      {"1e-64", false, 0},   {"e5", false, 0},
    {"--1", false, 0},    {"0x10", false, 0},      {"inf", false, 0},     {"nan", false, 0},
};

TEST(NumberText, ReadNumber) {
    for (const ReadCase& c : kRead) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const auto v = ReadNumber(c.text);
        EXPECT_EQ(v.has_value(), c.ok);
        EXPECT_EQ(v.value_or(0.0), c.value);
    }
}

TEST(NumberText, NumberEntry) {
    EXPECT_EQ(NumberEntry("12,5", 10), 12.5);
    EXPECT_EQ(NumberEntry("12;5", 10), 12.5);
    // The point is a decimal point and does not group thousands. That is why "1.000,5" fails: it
    // becomes "1.000.5", with two points.
    EXPECT_EQ(NumberEntry("1.000", 10), 1.0);
    EXPECT_FALSE(NumberEntry("1.000,5", 10).has_value());
    // The field's character limit cuts the text before it is read.
    EXPECT_EQ(NumberEntry("123456", 3), 123.0);
}

TEST(NumberText, FastColumnTextEqualsTheExactForm) {
    // Chosen for the places where a shortcut could differ: signed zeros, halves, carries that add
    // a digit such as 99.5, values around 2^52 (about 4.5e15), from where a double has no fraction
    // left, and values that are not finite.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -2.5,
                                  0.125,
                                  0.375,
                                  -0.125,
                                  1.005,
                                  0.015,
                                  65097.5,
                                  1e15,
                                  4.4e15,
                                  4.6e15,
                                  1e300,
                                  -1e-300,
                                  -0.004,
                                  0.0049999999999999,
                                  999999.995,
                                  9.5,
                                  99.5,
                                  1e-7,
                                  -5e-8,
                                  std::nan(""),
                                  INFINITY};
    // The fixed seed gives the same values in each run, so a mismatch can be reproduced.
    std::mt19937_64 random(1993);
    std::uniform_real_distribution<double> exponent(-9, 16);
    for (int i = 0; i < 20000; ++i) {
        const double sign = random() % 2 ? 1 : -1;
        // An even spread of exponents gives small and large magnitudes equal weight, from 1e-9 to
        // 1e16.
        values.push_back(sign * std::pow(10.0, exponent(random)));
        // Exact halfway cases: odd multiples of 2^-k.
        values.push_back(sign * static_cast<double>(random() % 2000001) / 1024.0);
        // Amounts with two decimals, rounded to the precision the program's Real48 values have.
        values.push_back(RoundToReal48(sign * static_cast<double>(random() % 100000000) / 100.0));
    }
    int mismatches = 0;
    for (double x : values) {
        // Stops trying further decimals once ten mismatches are reported, since one error could
        // otherwise fill the log from about two million comparisons.
        for (int decimals = 0; decimals <= 10 && mismatches < 10; ++decimals) {
            for (int width : {0, 6, 10}) {
                std::string fast;
                AppendFixedText(fast, x, width, decimals);
                const std::string slow = ExactFixedText(x, width, decimals);
                // Comparing text instead of numbers also covers NaN and the sign of zero.
                if (fast != slow) {
                    ++mismatches;
                    ADD_FAILURE() << "x=" << x << " decimals=" << decimals << ": " << fast
                                  << " instead of " << slow;
                }
            }
        }
    }
}

}  // namespace
}  // namespace falbrix
