#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/real48.h"

namespace falbrix {
namespace {

using Bytes = std::array<std::uint8_t, 6>;

struct Case {
    double value;
    Bytes bytes;
};

// Values whose stored bytes are known; each must encode to its bytes and back.
const Case kExact[] = {
    {1.0, {0x81, 0, 0, 0, 0, 0}},
    {100.0, {0x87, 0, 0, 0, 0, 0x48}},
    {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
    {0.5, {0x80, 0, 0, 0, 0, 0}},
    {-2.5, {0x82, 0, 0, 0, 0, 0xA0}},
    {0x1p-128, {0x01, 0, 0, 0, 0, 0}},
    {kReal48Max, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    {-kReal48Max, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {1.0 + 0x1p-39, {0x81, 1, 0, 0, 0, 0}},
};

TEST(Real48, ExactValuesBothWays) {
    for (const Case& c : kExact) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Real48::FromDouble(c.value).bytes, c.bytes);
        EXPECT_EQ(DecodeReal48(c.bytes.data()), c.value);
    }
}

TEST(Real48, NearestValue) {
    // 0.85 is not a binary fraction: its nearest Real48 is 80 9A 99 99 99 59.
    EXPECT_EQ(Real48::FromDouble(0.85).bytes, (Bytes{0x80, 0x9A, 0x99, 0x99, 0x99, 0x59}));
    // Halfway between two Real48 values rounds to the even mantissa.
    EXPECT_EQ(Real48::FromDouble(1.0 + 0x1p-40).bytes, (Bytes{0x81, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Real48::FromDouble(1.0 + 3 * 0x1p-40).bytes, (Bytes{0x81, 2, 0, 0, 0, 0}));
    // Just above halfway rounds up.
    EXPECT_EQ(Real48::FromDouble(1.0 + 0x1p-40 + 0x1p-52).bytes, (Bytes{0x81, 1, 0, 0, 0, 0}));
    // A mantissa of all ones rounding up carries into the exponent.
    EXPECT_EQ(Real48::FromDouble(2.0 - 0x1p-41).bytes, (Bytes{0x82, 0, 0, 0, 0, 0}));
    // The stored value is within half a unit of the last place.
    for (double v : {0.1, 1.6135, 0.01267, 123456.789, -0.001335, 1e30, 3e-35}) {
        const double stored = RoundToReal48(v);
        EXPECT_LE(std::fabs(stored - v), std::fabs(v) * 0x1p-40) << v;
    }
}

TEST(Real48, ZeroAndExtremes) {
    const Bytes zero{};
    const double inf = std::numeric_limits<double>::infinity();
    const Bytes largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    const Bytes largestNegative{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Real48::FromDouble(0.0).bytes, zero);
    EXPECT_EQ(Real48::FromDouble(-0.0).bytes, zero);
    EXPECT_EQ(Real48::FromDouble(std::nan("")).bytes, zero);
    EXPECT_EQ(Real48::FromDouble(0x1p-129).bytes, zero);
    EXPECT_EQ(Real48::FromDouble(-1e-300).bytes, zero);
    EXPECT_EQ(Real48::FromDouble(std::numeric_limits<double>::denorm_min()).bytes, zero);
    EXPECT_EQ(Real48::FromDouble(1e39).bytes, largest);
    EXPECT_EQ(Real48::FromDouble(inf).bytes, largest);
    EXPECT_EQ(Real48::FromDouble(-inf).bytes, largestNegative);
    EXPECT_EQ(Real48::FromDouble(-1e300).bytes, largestNegative);
    // Rounding just below the smallest value up to it keeps it.
    EXPECT_EQ(Real48::FromDouble(0x1p-128 * (1 - 0x1p-45)).bytes, (Bytes{0x01, 0, 0, 0, 0, 0}));
}

TEST(Real48, ExponentZeroIsZeroWhateverElse) {
    const Bytes noise{0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF};
    EXPECT_EQ(DecodeReal48(noise.data()), 0.0);
}

TEST(Real48, EveryExponentRoundTrips) {
    for (int e = 1; e <= 255; ++e) {
        const Bytes b{static_cast<std::uint8_t>(e), 0x5A, 0xA5, 0x3C, 0xC3, 0x9F};
        const double v = DecodeReal48(b.data());
        ASSERT_LT(v, 0.0);
        EXPECT_EQ(Real48::FromDouble(v).bytes, b) << e;
    }
}

}  // namespace
}  // namespace falbrix
