#include "common/PrintMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using velk::common::PrintMessage;

namespace {

std::string Captured(int level, const char* text)
{
    testing::internal::CaptureStdout();
    PrintMessage(level, "%s", text);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(PrintMessage, OnlyOddLevelsWriteAndNothingIsAppended)
{
    const struct {
        int level;
        bool writes;
    } cases[] = { { 3, true }, { 1, true }, { 5, true }, { -1, true }, { 2, false }, { 0, false }, { 4, false },
        { -2, false } };
    for (const auto& c : cases) {
        EXPECT_EQ(Captured(c.level, "trace text"), c.writes ? "trace text" : "") << "level " << c.level;
    }
}

TEST(PrintMessage, FormatsPrintfStyleAndReturnsLength)
{
    testing::internal::CaptureStdout();
    const int n = PrintMessage(3, "Resize to %d - %d, animPanelHeight %d\n", 800, 600, 120);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Resize to 800 - 600, animPanelHeight 120\n");
    EXPECT_EQ(n, 41);
    EXPECT_EQ(PrintMessage(2, "%s", "abc"), 3);
}

TEST(PrintMessage, LongTextIsCutTo2047Characters)
{
    const std::string longText(3000, 'x');
    testing::internal::CaptureStdout();
    const int n = PrintMessage(3, "%s", longText.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(n, -1);
    EXPECT_EQ(out, std::string(2047, 'x'));

    const std::string exact(2047, 'y');
    testing::internal::CaptureStdout();
    EXPECT_EQ(PrintMessage(3, "%s", exact.c_str()), 2047);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), exact);
}

TEST(PrintMessage, ConcurrentCallsKeepEachTextWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const std::string line = std::string(100, static_cast<char>('a' + t)) + "\n";
            for (int i = 0; i < kLines; ++i) {
                PrintMessage(3, "%s", line.c_str());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.size(), size_t(kThreads * kLines * 101));
    for (size_t pos = 0; pos < out.size(); pos += 101) {
        const char first = out[pos];
        EXPECT_EQ(out.substr(pos, 100), std::string(100, first)) << "mixed line at " << pos;
        EXPECT_EQ(out[pos + 100], '\n');
    }
}
