#include "motionedit/MocapTestFiles.h"
#include "motionedit/grammars/MocapParsing.h"

#include <gtest/gtest.h>

#include <string>

using velk::motionedit::HTRDataPtr;
using velk::motionedit::ParseHTRFile;
using velk::test::kStandardHTR;
using velk::test::Replace;

namespace {

class HTRParser : public ::testing::Test {
protected:
    HTRDataPtr Parse(const std::string& text)
    {
        return ParseHTRFile(velk::test::WriteTextFile(m_Dir, "motion.htr", text));
    }

    HTRDataPtr ParseQuietly(const std::string& text)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        HTRDataPtr data = Parse(text);
        m_Out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        return data;
    }

    std::string m_Dir = velk::test::MakeTempDir("htr-parser");
    std::string m_Out;
};

} // namespace

TEST_F(HTRParser, StandardFileFillsHeaderHierarchyBasePositionsAndFrames)
{
    const HTRDataPtr data = Parse(kStandardHTR);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->segmentCount, 2);
    EXPECT_EQ(data->frameCount, 2);
    EXPECT_EQ(data->frameRate, 30);
    EXPECT_EQ(data->eulerRotationOrder, 5);
    EXPECT_EQ(data->calibrationUnits, 2);
    EXPECT_EQ(data->rotationUnits, 0);
    EXPECT_EQ(data->globalAxisOfGravity, 1);
    EXPECT_EQ(data->boneLengthAxis, 1);
    EXPECT_EQ(data->scaleFactor, 1.5);

    ASSERT_TRUE(data->firstSegmentLink && data->firstSegmentLink->next);
    EXPECT_STREQ(data->firstSegmentLink->next->childName, "Chest");
    EXPECT_STREQ(data->firstSegmentLink->next->parentName, "Hips");
    ASSERT_TRUE(data->lastBasePosition);
    EXPECT_STREQ(data->lastBasePosition->name, "Chest");
    EXPECT_EQ(data->lastBasePosition->ty, 10.0);
    EXPECT_EQ(data->lastBasePosition->boneLength, 5.0);

    EXPECT_STREQ(data->frameSectionNames[0], "Hips");
    EXPECT_STREQ(data->frameSectionNames[1], "Chest");
    const HTRFrame& chestSecond = data->frameTable[1 * 2 + 1];
    EXPECT_EQ(chestSecond.tx, 2.0);
    EXPECT_EQ(chestSecond.rz, 2.0);
    EXPECT_EQ(chestSecond.scaleFactor, 1.0);
    EXPECT_EQ(data->frameTable[1].tx, 1.0);
}

TEST_F(HTRParser, HeaderValuesAndSectionNames)
{
    const HTRDataPtr rate = Parse(Replace(kStandardHTR, "DataFrameRate 30", "DataFrameRate 29.97"));
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->frameRate, 29);

    // Section names lose their first and last characters, brackets or not.
    const HTRDataPtr bare = Parse(Replace(kStandardHTR, "[Hips]\n1", "Hips\n1"));
    ASSERT_TRUE(bare);
    EXPECT_STREQ(bare->frameSectionNames[0], "ip");

    const struct {
        const char* text;
        int order;
    } orders[] = { { "XYZ", 0 }, { "YZX", 1 }, { "ZXY", 2 }, { "XZY", 3 }, { "YXZ", 4 }, { "ZYX", 5 } };
    for (const auto& c : orders) {
        const HTRDataPtr data
            = Parse(Replace(kStandardHTR, "EulerRotationOrder ZYX", std::string("EulerRotationOrder ") + c.text));
        ASSERT_TRUE(data) << c.text;
        EXPECT_EQ(data->eulerRotationOrder, c.order) << c.text;
    }
}

TEST_F(HTRParser, SyntaxErrorsAreReported)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        { "segment named after a keyword", Replace(kStandardHTR, "Chest Hips", "X Hips") },
        { "segment named like a unit", Replace(kStandardHTR, "Chest Hips", "cm Hips") },
        { "bracketed Header as a segment", Replace(kStandardHTR, "Chest Hips", "[Header] Hips") },
        { "header keys reordered",
            Replace(Replace(kStandardHTR, "NumSegments 2\n", ""), "NumFrames 2\n", "NumFrames 2\nNumSegments 2\n") },
        { "missing header key", Replace(kStandardHTR, "ScaleFactor 1.5\n", "") },
        { "base position with eight numbers", Replace(kStandardHTR, "Hips 0 0 0 0 0 0 10", "Hips 0 0 0 0 0 0 10 4") },
        { "no end marker", Replace(kStandardHTR, "[EndOfFile]", "") },
        { "frame line of seven numbers", Replace(kStandardHTR, "2 1 1 1 1 1 1 1", "2 1 1 1 1 1 1") },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseQuietly(c.text)) << c.what;
        EXPECT_NE(m_Out.find("The parser returned "), std::string::npos) << c.what;
    }
}

TEST_F(HTRParser, OutOfRangeFramesAndSectionsAreNeverStored)
{
    const std::string extra = Replace(kStandardHTR, "[EndOfFile]", "[Spare]\n1 9 9 9 9 9 9 9\n[EndOfFile]");
    const HTRDataPtr data = Parse(Replace(Replace(extra, "2 2 2 2 2 2 2 1", "3 2 2 2 2 2 2 1"), "1 0 0 0 0 0 0 1\n2 1",
        "0 5 5 5 5 5 5 5\n1 0 0 0 0 0 0 1\n2 1"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->droppedSections, 1);
    EXPECT_EQ(data->droppedFrames, 3);
    EXPECT_EQ(data->frameTable[0].tx, 0.0);
    EXPECT_EQ(data->frameTable[3].tx, 0.0);
}

// Each announced count is bounded on its own, so a zero in one cannot carry an absurd other through the product.
TEST_F(HTRParser, HeaderCountsOutOfRangeGetNoTable)
{
    const struct {
        const char* segments;
        const char* frames;
    } cases[] = {
        { "NumSegments 2", "NumFrames 2000000000" },
        { "NumSegments 2", "NumFrames -4" },
        { "NumSegments 2147483647", "NumFrames 0" },
        { "NumSegments 70000", "NumFrames 1" },
        { "NumSegments 0", "NumFrames 2147483647" },
        { "NumSegments 1", "NumFrames 5000000" },
        { "NumSegments -7", "NumFrames 0" },
    };
    for (const auto& c : cases) {
        const HTRDataPtr refused
            = ParseQuietly(Replace(Replace(kStandardHTR, "NumSegments 2", c.segments), "NumFrames 2", c.frames));
        ASSERT_TRUE(refused) << c.segments << " " << c.frames;
        EXPECT_TRUE(refused->frameTableRefused) << c.segments << " " << c.frames;
        EXPECT_EQ(refused->frameTable, nullptr) << c.segments << " " << c.frames;
        EXPECT_EQ(refused->frameSectionNames, nullptr) << c.segments << " " << c.frames;
    }
}

// A header may announce many more segments than the file holds: only the sections read take memory.
TEST_F(HTRParser, TableGrowsWithTheSectionsRead)
{
    const HTRDataPtr data = Parse(Replace(kStandardHTR, "NumSegments 2", "NumSegments 60000"));
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->frameTableRefused);
    EXPECT_EQ(data->storedSections, 2);
    EXPECT_LE(data->sectionCapacity, 4);
    EXPECT_STREQ(data->frameSectionNames[1], "Chest");
    EXPECT_EQ(data->frameTable[1 * 2 + 1].tx, 2.0);
}
