#include "maths/ScalarFunctions.h"
#include "maths/MathsConstants.h"
#include "maths/MathsError.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace velk::maths;

TEST(ScalarFunctionsTest, SafeAcosClampsOutsideTheDomain)
{
    EXPECT_EQ(SafeAcos(1.5), 0.0);
    EXPECT_EQ(SafeAcos(-1.0000001), Pi);
    EXPECT_DOUBLE_EQ(SafeAcos(0.5), std::acos(0.5));
}

TEST(ScalarFunctionsTest, SnapRoundsHalfUpWithTruncation)
{
    struct Case {
        double value, origin, step, expected;
    };
    const Case cases[] = {
        { 7.4, 0, 5, 5 },
        { 7.6, 0, 5, 10 },
        { -0.7, 0, 1, 0 },
        { 12.2, 2, 5, 12 },
        { 1e300, 0, 1, 1e300 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Snap(c.value, c.origin, c.step), c.expected) << c.value;
}

TEST(ScalarFunctionsTest, RandomInRangeStaysInsideTheRange)
{
    double lowest = 10.0;
    double highest = -10.0;
    for (int i = 0; i < 20000; ++i) {
        const double value = RandomInRange(-2.0, 3.0);
        ASSERT_GE(value, -2.0);
        ASSERT_LE(value, 3.0);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_LT(lowest, -1.5);
    EXPECT_GT(highest, 2.5);
}

TEST(ScalarFunctionsTest, StringToDouble)
{
    EXPECT_TRUE(IsNaN(StringToDouble("abc")));
    EXPECT_TRUE(IsNaN(StringToDouble("1e999")));
    EXPECT_TRUE(IsNaN(StringToDouble("")));
    EXPECT_EQ(StringToDouble(" 3.5xyz"), 3.5);
    EXPECT_EQ(StringToDouble("-2e3"), -2000.0);
    EXPECT_FALSE(IsNaN(0.0));
}

TEST(ScalarFunctionsTest, StringToDoubleIgnoresTheProcessLocale)
{
    bool commaLocale = false;
    for (const char* candidate : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8" }) {
        if (std::setlocale(LC_NUMERIC, candidate) && std::string(std::localeconv()->decimal_point) == ",") {
            commaLocale = true;
            break;
        }
    }
    if (!commaLocale) {
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    const double value = StringToDouble("1.5");
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(value, 1.5);
}

TEST(ScalarFunctionsTest, ErrorText)
{
    EXPECT_EQ(FormatError("bad"), "[VELKMaths] bad");
    EXPECT_EQ(FormatError("bad", "Real3.cpp", 12), "[VELKMaths] bad, File: Real3.cpp Line: 12");
    EXPECT_EQ(FormatError("bad", "", 7), "[VELKMaths] bad Line: 7");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReportError("bad", "f.cpp"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: [VELKMaths] bad, File: f.cpp\n");
}

TEST(ScalarFunctionsTest, TruncateToIntDropsTheFractionAndSaturates)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int expected;
    } cases[] = {
        { 4.9, 4 },
        { -4.9, -4 },
        { -0.5, 0 },
        { 2147483646.9, 2147483646 },
        { 2147483647.5, 2147483647 },
        { 1e20, 2147483647 },
        { inf, 2147483647 },
        { -2147483648.9, -2147483647 - 1 },
        { -1e20, -2147483647 - 1 },
        { -inf, -2147483647 - 1 },
        { std::nan(""), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruncateToInt(c.value), c.expected) << c.value;
}
