/*
 * Pins down the value behaviour of Color: tolerant comparison, exact range checking, arithmetic
 * over all four channels, text form and the repeating palette. Most checks compare through Color's
 * own ==, so they rest on the tolerance that the first test establishes.
 */
#include "scene/Color.h"

#include <gtest/gtest.h>

#include <sstream>

using velk::scene::Color;

TEST(ColorTest, EqualityToleranceIsStrictlyBelowOneHundredThousandth)
{
    struct Case {
        Color other;
        bool equal;
    };
    // Against zero, the other colour's channel is itself the difference: 0.00001 already counts as
    // different, 0.000009 does not. The negative case shows that the size of the difference
    // matters, not its sign.
    const Color base(0, 0, 0, 0);
    const Case cases[] = {
        { { 0.00001, 0, 0, 0 }, false },
        { { 0.000009, 0, 0, 0 }, true },
        { { 0, 0, 0, -0.00001 }, false },
        { { 0, 0, 0.000009, 0 }, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.other;
        EXPECT_EQ(base != c.other, !c.equal) << c.other;
    }
}

TEST(ColorTest, ValidityRangeIncludesBothEnds)
{
    EXPECT_TRUE(Color(0, 0, 0, 0).IsValid());
    EXPECT_TRUE(Color(1, 1, 1, 1).IsValid());
    // The range has no tolerance: this alpha would compare equal to 1, yet it is invalid.
    EXPECT_FALSE(Color(1, 1, 1, 1.0000001).IsValid());
    EXPECT_FALSE(Color(-0.0001, 0, 0, 1).IsValid());
}

TEST(ColorTest, ArithmeticIncludesAlpha)
{
    EXPECT_EQ(Color(0.1, 0.2, 0.3, 0.4) + Color(0.1, 0.1, 0.1, 0.1), Color(0.2, 0.3, 0.4, 0.5));
    EXPECT_EQ(Color(0.5, 0.5, 0.5, 0.5) - Color(0.1, 0.2, 0.3, 0.4), Color(0.4, 0.3, 0.2, 0.1));
    EXPECT_EQ(Color(0.1, 0.2, 0.3, 0.4) * 2.0, Color(0.2, 0.4, 0.6, 0.8));
    Color product(0.5, 0.5, 0.5, 0.5);
    product *= Color(0.2, 0.4, 0.6, 0.8);
    EXPECT_EQ(product, Color(0.1, 0.2, 0.3, 0.4));
    // Results are not clamped, so channels may leave the valid range: 0.4 * 10 gives 4.
    product *= 10.0;
    EXPECT_EQ(product, Color(1, 2, 3, 4));
    float out[4];
    Color(0.25, 0.5, 0.75, 1).ToFloatArray(out);
    // Exact comparison works here because 0.25 and 1 have exact binary forms.
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[3], 1.0f);
}

TEST(ColorTest, StreamFormsAndConstants)
{
    std::ostringstream out;
    out << Color::Orange;
    EXPECT_EQ(out.str(), "1 0.5 0 1");

    std::istringstream in("0.1 0.2 0.3 0.4");
    Color read;
    in >> read;
    EXPECT_EQ(read, Color(0.1, 0.2, 0.3, 0.4));

    EXPECT_EQ(Color(), Color::White);
    EXPECT_EQ(Color::Black, Color(0, 0, 0, 1));
    EXPECT_EQ(Color::Magenta, Color(1, 0, 1, 1));
}

TEST(ColorTest, PaletteCyclesThroughTwelveColours)
{
    EXPECT_EQ(Color::FromPalette(0), Color(1, 0, 0, 1));
    EXPECT_EQ(Color::FromPalette(6), Color(0.5, 0.15, 0, 1));
    EXPECT_EQ(Color::FromPalette(11), Color(0.5, 0.5, 0, 1));
    EXPECT_EQ(Color::FromPalette(12), Color::FromPalette(0));
    EXPECT_EQ(Color::FromPalette(13), Color::FromPalette(1));
    // Negative indices wrap backwards, which a plain C++ remainder would not do: -1 % 12 is -1,
    // not 11.
    EXPECT_EQ(Color::FromPalette(-1), Color::FromPalette(11));
}
