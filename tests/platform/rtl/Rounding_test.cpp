/*
 * Checks how doubles become integers or shorter decimals: Round and RoundTo send halves to the
 * even neighbour, SimpleRoundTo sends them away from zero, and Trunc, Int and Frac cut toward
 * zero.
 */
#include "platform/rtl/Rounding.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Rounding, RoundTakesHalvesToTheEvenNeighbour) {
    struct Case {
        double value;
        int64_t rounded;
    };
    // The near-halves catch rounding done by adding 0.5: in a double, 0.49999999999999994 + 0.5
    // gives 1.0 and 4503599627370497 + 0.5 gives 4503599627370498, both wrong.
    const Case cases[] = {
        {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},  {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999999999999996, 2}, {0.49999999999999994, 0}, {2.5000000000000004, 3},
        {1e15 + 0.5, 1000000000000000}, {1e15 + 1.5, 1000000000000002}, {4503599627370497.0, 4503599627370497},
        {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.rounded, Round(c.value));
    }
}

TEST(Rounding, OutOfRangeValuesRaiseInvalidOp) {
    // The int64_t range is lopsided: -2^63 converts, as the test above shows, while 2^63 is one
    // past the maximum and has to raise.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 9223372036854775808.0, -1e19};
    for (double v : bad) {
        SCOPED_TRACE(v);
        EXPECT_THROW(Round(v), EInvalidOp);
        EXPECT_THROW(Trunc(v), EInvalidOp);
    }
}

TEST(Rounding, TruncIntAndFracGoTowardZero) {
    EXPECT_EQ(-1, Trunc(-1.7));
    EXPECT_EQ(1, Trunc(1.7));
    EXPECT_EQ(-1.0, Int(-1.75));
    EXPECT_EQ(-0.75, Frac(-1.75));
}

TEST(Rounding, RoundToAndSimpleRoundToDifferOnlyOnHalves) {
    struct Case {
        double value;
        int digit;
        double roundTo, simpleRoundTo;
    };
    // A positive digit rounds left of the decimal point: 1250 at 2 is 12.5 hundreds, giving 1200
    // or 1300.
    const Case cases[] = {
        {0.125, -2, 0.12, 0.13},   {0.375, -2, 0.38, 0.38},   {-0.125, -2, -0.12, -0.13},
        {1250, 2, 1200, 1300},     {1350, 2, 1400, 1400},     {1234567, 3, 1235000, 1235000},
        {2.5, 0, 2, 3},            {1.2344, -3, 1.234, 1.234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.digit);
        EXPECT_DOUBLE_EQ(c.roundTo, RoundTo(c.value, c.digit));
        EXPECT_DOUBLE_EQ(c.simpleRoundTo, SimpleRoundTo(c.value, c.digit));
    }
    EXPECT_DOUBLE_EQ(0.38, SimpleRoundTo(0.375));
}

}  // namespace
