#include "motionedit/Animation.h"
#include "motionedit/MocapTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using velk::motionedit::Animation;

namespace {

bool LoadQuietly(const std::string& path)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Animation animation;
    const bool loaded = animation.Load(path);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return loaded;
}

} // namespace

TEST(BrokenMocapFiles, EveryFileOfTheCorpusIsRefused)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VELK_MOTIONEDIT_TEST_DATA "/broken")) {
        EXPECT_FALSE(LoadQuietly(entry.path().string())) << entry.path();
        ++count;
    }
    EXPECT_GE(count, 10);
}

// Every prefix of a valid file loads or is refused, and none reaches past the motion header before being refused.
TEST(BrokenMocapFiles, TruncatedFilesNeverCrash)
{
    const std::string dir = velk::test::MakeTempDir("truncated");
    for (const auto& [text, name] : { std::pair { std::string(velk::test::kStandardBVH), "cut.bvh" },
             std::pair { std::string(velk::test::kStandardHTR), "cut.htr" } }) {
        const std::string::size_type motionAt = text.find("MOTION");
        for (std::string::size_type length = 0; length < text.size(); length += 3) {
            const std::string path = velk::test::WriteTextFile(dir, name, text.substr(0, length));
            const bool loaded = LoadQuietly(path);
            if (motionAt != std::string::npos && length <= motionAt + 6) {
                EXPECT_FALSE(loaded) << name << " cut at " << length;
            }
        }
    }
}
