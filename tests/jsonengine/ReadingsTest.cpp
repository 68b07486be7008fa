/*
 * Checks the readers that turn request text into switches, numbers and colours, and the writers
 * that turn values back into reply text. The number readers accept trailing text after a valid
 * start but differ in how they fail: the integer readers return false and leave the output alone,
 * while the decimal reader gives NaN. The colour reader builds on the decimal one and returns "0"
 * or a complete error reply.
 */
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "scene/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace velk::jsonengine {
namespace {

// The lenient reader gives false for "false" alone, the strict one gives true for "true" alone, so
// they disagree on any other text in the table. Neither trims nor folds case: " false" and "False"
// are both true to the lenient reader.
TEST(ReadingsTest, SwitchesReadOnlyTheirExactWord)
{
    struct Case {
        const char* text;
        bool lenient;
        bool strict;
    };
    const std::vector<Case> cases = {
        { "true", true, true },
        { "false", false, false },
        { "False", true, false },
        { "TRUE", true, false },
        { "0", true, false },
        { "1", true, false },
        { "no", true, false },
        { "", true, false },
        { " false", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.lenient, ReadLenientSwitch(c.text));
        EXPECT_EQ(c.strict, ReadStrictSwitch(c.text));
    }
}

// Leading blanks are skipped, an exponent is read and the rest is dropped, so "1.5abc" gives 1.5.
// A number too large for a double, such as "1e999", gives NaN and not infinity.
TEST(ReadingsTest, DecimalTakesTheLeadingNumberOrGivesNaN)
{
    EXPECT_EQ(2.5, ReadDecimal(" 2.5"));
    EXPECT_EQ(25.0, ReadDecimal("2.5e1"));
    EXPECT_EQ(1.5, ReadDecimal("1.5abc"));
    EXPECT_EQ(-0.0254, ReadDecimal("-0.0254"));
    for (const char* text : { "abc", "", "1e999", " .e1" }) {
        SCOPED_TRACE(text);
        // NaN is unequal even to itself, so an equality check could never pass here.
        EXPECT_TRUE(std::isnan(ReadDecimal(text)));
    }
}

// Reading stops at the first character that is not a digit, so "1.9" and "1e3" both give 1. A sign
// must touch its digits, and both 32-bit limits are themselves accepted.
TEST(ReadingsTest, IntegersReadSignAndDigitsWithinThirtyTwoBits)
{
    struct Case {
        const char* text;
        bool reads;
        int value;
    };
    const std::vector<Case> cases = {
        { "12px", true, 12 },
        { "  -7", true, -7 },
        { "+3", true, 3 },
        { "1.9", true, 1 },
        { "\t0", true, 0 },
        { "2147483647", true, 2147483647 },
        { "-2147483648", true, std::numeric_limits<int>::min() },
        { "2147483648", false, 0 },
        { "-2147483649", false, 0 },
        { "99999999999999999999999", false, 0 },
        { "abc", false, 0 },
        { "", false, 0 },
        { "-", false, 0 },
        { "+ 1", false, 0 },
        { "1e3", true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row reads 42, so finding it afterwards shows that a failed read left the variable
        // alone.
        int value = 42;
        EXPECT_EQ(c.reads, ReadInteger(c.text, value));
        EXPECT_EQ(c.reads ? c.value : 42, value);
    }
}

// The size is checked before the minus is applied. "-1" becomes 4294967296 - 1 = 4294967295 and
// "-4294967295" becomes 1, but "-4294967296" is refused although it would wrap to 0.
TEST(ReadingsTest, UnsignedWrapsALeadingMinusAndRefusesMoreThanThirtyTwoBits)
{
    struct Case {
        const char* text;
        bool reads;
        unsigned value;
    };
    const std::vector<Case> cases = {
        { "3", true, 3u },
        { "-1", true, 4294967295u },
        { "-4294967295", true, 1u },
        { "4294967295", true, 4294967295u },
        { "4294967296", false, 0u },
        { "-4294967296", false, 0u },
        { " 7 frames", true, 7u },
        { "x7", false, 0u },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned value = 42u;
        EXPECT_EQ(c.reads, ReadUnsigned(c.text, value));
        EXPECT_EQ(c.reads ? c.value : 42u, value);
    }
}

TEST(ReadingsTest, ColourNeedsRedGreenAndBlueInOrderAndDefaultsAlphaToOne)
{
    // Alpha starts at 0, so the 1 in the text below can only come from the reader's default.
    velk::scene::Color color(0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ("0", ReadColorParameters({ { "r", "0.5" }, { "g", "0.25" }, { "b", "1" } }, "scene", "c", color));
    EXPECT_EQ("0.5 0.25 1 1", ColorText(color));

    // Only a missing component is an error. An unreadable one still returns "0" and leaves NaN in
    // the colour.
    EXPECT_EQ(
        "0", ReadColorParameters({ { "r", "x" }, { "g", "2" }, { "b", "-1" }, { "a", "0.5" } }, "scene", "c", color));
    EXPECT_TRUE(std::isnan(color.r));
    EXPECT_EQ(0.5, color.a);

    struct Case {
        Parameters parameters;
        const char* response;
    };
    // The reply names the first missing component in the order red, green, blue; a given alpha
    // does not make up for a missing blue.
    const std::vector<Case> cases = {
        { {}, "need a r component for color" },
        { { { "r", "1" }, { "b", "1" } }, "need a g component for color" },
        { { { "r", "1" }, { "g", "1" }, { "a", "1" } }, "need a b component for color" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        velk::scene::Color untouched(0.0, 0.0, 0.0, 0.0);
        EXPECT_EQ(MakeReply(false, "scene", "setAmbientColor", c.response),
            ReadColorParameters(c.parameters, "scene", "setAmbientColor", untouched));
        // A refusal must not leave the components read so far in the colour: in the second row red
        // was given before green was found missing.
        EXPECT_EQ(velk::scene::Color(0.0, 0.0, 0.0, 0.0), untouched);
    }
}

TEST(ReplyFormsTest, NumbersBooleansAndColoursAreWrittenInTheirForms)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string written;
        const char* expected;
    };
    // The value -0.125 lies exactly between two results, and -0.13 shows that halves round away
    // from zero. SixSignificant drops trailing zeros and turns to an exponent for large numbers,
    // while SixDecimals writes 1e20 out in full. The second IntegerText row lies beyond a 32-bit
    // int. Colours use the six-significant form for each component.
    const std::vector<Case> cases = {
        { TwoDecimals(30.0), "30.00" },
        { TwoDecimals(2.5), "2.50" },
        { TwoDecimals(-0.125), "-0.13" },
        { SixSignificant(0.5), "0.5" },
        { SixSignificant(25.0), "25" },
        { SixSignificant(0.0254), "0.0254" },
        { SixSignificant(1234567.0), "1.23457e+06" },
        { SixDecimals(0.5), "0.500000" },
        { SixDecimals(40.0), "40.000000" },
        { SixDecimals(1e20), "100000000000000000000.000000" },
        { IntegerText(-3), "-3" },
        { IntegerText(4294967295LL), "4294967295" },
        { BoolText(true), "true" },
        { BoolText(false), "false" },
        { ColorText(velk::scene::Color(0.1, 0.2, 0.3, 1.0)), "0.1 0.2 0.3 1" },
        { ColorText(velk::scene::Color(nan, inf, -inf, 1.0 / 3.0)), "nan inf -inf 0.333333" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.written);
    }
}

} // namespace
} // namespace velk::jsonengine
