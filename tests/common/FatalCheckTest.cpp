#include "common/FatalCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int gFailures = 0;
std::string gLastMessage;
int gLastLine = 0;

void Record(const char*, int line, const char* message)
{
    ++gFailures;
    gLastLine = line;
    gLastMessage = message;
}

} // namespace

TEST(FatalCheckDeathTest, FailedCheckPrintsLocationAndMessageThenStops)
{
    EXPECT_DEATH({ velk::common::Fatal("Matrix.cpp", 412, "Matrix4x4Gen::Inverse(): Determinant is 0"); }, "");
    testing::internal::CaptureStdout();
    auto previous = velk::common::SetFatalHandler(&Record);
    velk::common::Fatal("Matrix.cpp", 412, "Matrix4x4Gen::Inverse(): Determinant is 0");
    velk::common::SetFatalHandler(previous);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Matrix.cpp(412): Matrix4x4Gen::Inverse(): Determinant is 0");
}

TEST(FatalCheck, ReplaceableHandlerSeesEveryFailedCheck)
{
    gFailures = 0;
    auto previous = velk::common::SetFatalHandler(&Record);
    testing::internal::CaptureStdout();
    VELK_CHECK(1 + 1 == 2, "never printed");
    VELK_CHECK(false, "value %d out of range", 7);
    testing::internal::GetCapturedStdout();
    velk::common::SetFatalHandler(previous);
    EXPECT_EQ(gFailures, 1);
    EXPECT_EQ(gLastMessage, "value 7 out of range");
    EXPECT_GT(gLastLine, 0);
}
