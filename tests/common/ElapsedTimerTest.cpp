#include "common/ElapsedTimer.h"
#include "common/Profiler.h"
#include "common/TimeStamp.h"

#include <gtest/gtest.h>

#include <regex>

using velk::common::ElapsedTimer;

TEST(ElapsedTimerTest, ReportsLabelAndMillisecondsOnDestruction)
{
    testing::internal::CaptureStdout();
    {
        ElapsedTimer timer("velk::scenegraph::SGJoint::Process");
        velk::common::Profiler profiler("velk::scenegraph::SGJoint::Process");
    }
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(output, std::regex(R"(velk::scenegraph::SGJoint::Process: \d+\.\d{6} ms\n)")))
        << output;
}

TEST(ElapsedTimerTest, UnitsScaleTheSameInterval)
{
    testing::internal::CaptureStdout();
    {
        ElapsedTimer timer("units");
        for (volatile int i = 0; i < 100000; ++i) { }
        timer.Stop();
        const double seconds = timer.Elapsed(3);
        const double milliseconds = timer.Elapsed(2);
        const double microseconds = timer.Elapsed(1);
        const double nanoseconds = timer.Elapsed(0);
        // Each later sample is taken later, so it can only be larger once scaled back.
        EXPECT_GE(seconds, 0.0);
        EXPECT_LE(seconds * 1000.0, milliseconds);
        EXPECT_LE(milliseconds * 1000.0, microseconds);
        EXPECT_LE(microseconds * 1000.0, nanoseconds);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(ElapsedTimer::GetFrequency(), 0);
}

TEST(TimeStampTest, HasTheFileNameForm)
{
    EXPECT_TRUE(std::regex_match(velk::common::GetTimeStamp(), std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}h\d{2}m\d{2}s)")));
}
