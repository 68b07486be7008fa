#include "motionedit/MocapTestFiles.h"
#include "motionedit/grammars/MocapParsing.h"

#include <gtest/gtest.h>

#include <clocale>
#include <dlfcn.h>
#include <string>
#include <vector>

using velk::motionedit::BVHDataPtr;
using velk::motionedit::ParseBVHFile;
using velk::test::kStandardBVH;
using velk::test::Replace;

namespace {

class BVHParser : public ::testing::Test {
protected:
    BVHDataPtr Parse(const std::string& text)
    {
        return ParseBVHFile(velk::test::WriteTextFile(m_Dir, "motion.bvh", text));
    }

    std::vector<const BVHJoint*> Joints(const BVHData& data)
    {
        std::vector<const BVHJoint*> joints;
        for (const BVHJoint* joint = data.firstJoint; joint; joint = joint->next)
            joints.push_back(joint);
        return joints;
    }

    std::string m_Dir = velk::test::MakeTempDir("bvh-parser");
};

} // namespace

TEST_F(BVHParser, StandardFileGivesOneRecordPerBlockAndChannelsInFileOrder)
{
    const BVHDataPtr data = Parse(kStandardBVH);
    ASSERT_TRUE(data);
    const std::vector<const BVHJoint*> joints = Joints(*data);
    const std::vector<std::string> names = { "Hips", "Chest", "Chest_EndSite", "Leg", "Leg_EndSite" };
    ASSERT_EQ(joints.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(joints[i]->name, names[i]);
        EXPECT_EQ(joints[i]->id, static_cast<int>(i));
    }
    EXPECT_EQ(joints[0]->parent, nullptr);
    ASSERT_EQ(joints[0]->childCount, 2);
    EXPECT_EQ(joints[0]->children[1], joints[3]);
    EXPECT_EQ(joints[2]->parent, joints[1]);
    EXPECT_EQ(joints[3]->offset[0], 5.0);
    EXPECT_EQ(joints[3]->offset[1], -10.0);
    EXPECT_EQ(joints[3]->offset[2], 0.5);
    EXPECT_EQ(joints[2]->offset[1], 5.0);

    const int rootTypes[]
        = { BVH_XPOSITION, BVH_YPOSITION, BVH_ZPOSITION, BVH_ZROTATION, BVH_XROTATION, BVH_YROTATION };
    ASSERT_EQ(joints[0]->channelCount, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(joints[0]->channels[i].type, rootTypes[i]);
        EXPECT_EQ(joints[0]->channels[i].index, i);
    }
    EXPECT_EQ(joints[3]->channels[0].index, 9);
    EXPECT_EQ(joints[2]->channelCount, 0);

    EXPECT_EQ(data->channelCount, 12);
    EXPECT_EQ(data->frameCount, 2);
    EXPECT_EQ(data->secondsPerFrame, 0.0333333);
    EXPECT_EQ(data->valueCount, 24);
    EXPECT_EQ(data->values[12], 4.0);
    EXPECT_EQ(data->values[23], 91.0);
}

TEST_F(BVHParser, NumberForms)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        { "1.", 1.0 },
        { ".5", 0.5 },
        { "-2", -2.0 },
        { "1e3", 1000.0 },
        { "-1.5E-2", -0.015 },
        { "2.5e+1", 25.0 },
        // A leading plus is a lexical error; the number after it still counts.
        { "+7", 7.0 },
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const BVHDataPtr data
            = Parse(Replace(kStandardBVH, "OFFSET 5 -10 0.5", std::string("OFFSET ") + c.text + " 0 0"));
        const std::string lexerErrors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lexerErrors.empty(), c.text[0] != '+') << c.text;
        ASSERT_TRUE(data) << c.text;
        EXPECT_DOUBLE_EQ(Joints(*data)[3]->offset[0], c.value) << c.text;
    }
}

TEST_F(BVHParser, FrameCountIsTheIntegerPrefix)
{
    const BVHDataPtr data = Parse(Replace(kStandardBVH, "Frames: 2", "Frames: 2.9"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->frameCount, 2);
    EXPECT_EQ(data->valueCount, 24);
}

TEST_F(BVHParser, SyntaxErrorsAreCountedAndReported)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        { "colon in a name", Replace(kStandardBVH, "JOINT Chest", "JOINT Ch:est") },
        { "minus in a name", Replace(kStandardBVH, "JOINT Chest", "JOINT Ch-est") },
        { "name starting with a digit", Replace(kStandardBVH, "JOINT Chest", "JOINT 1Chest") },
        { "positions only",
            Replace(
                kStandardBVH, "CHANNELS 3 Zrotation Xrotation Yrotation", "CHANNELS 3 Xposition Yposition Zposition") },
        { "rotations then positions",
            Replace(kStandardBVH, "Xposition Yposition Zposition Zrotation Xrotation Yrotation",
                "Zrotation Xrotation Yrotation Xposition Yposition Zposition") },
        { "no motion block", std::string(kStandardBVH).substr(0, std::string(kStandardBVH).find("MOTION")) },
        { "two spaces in End Site", Replace(kStandardBVH, "End Site", "End  Site") },
        { "lower-case keyword", Replace(kStandardBVH, "HIERARCHY", "Hierarchy") },
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const BVHDataPtr data = Parse(c.text);
        const std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(data) << c.what;
        EXPECT_NE(out.find("The parser returned "), std::string::npos) << c.what;
        EXPECT_NE(out.find(" errors."), std::string::npos) << c.what;
    }
}

TEST_F(BVHParser, AcceptedLiberties)
{
    // The announced channel count is never compared; words after the motion values are ignored.
    const BVHDataPtr data = Parse(Replace(Replace(kStandardBVH, "CHANNELS 3 Zrotation", "CHANNELS 6 Zrotation"),
        "81 91\n", "81 91\nTake twelve 12 done\n"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->valueCount, 24);

    // A byte-order mark gives lexical errors only.
    testing::internal::CaptureStderr();
    const BVHDataPtr withMark = Parse(std::string("\xEF\xBB\xBF") + kStandardBVH);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(withMark);
    EXPECT_EQ(withMark->valueCount, 24);

    const std::string motion = std::string(kStandardBVH).substr(0, std::string(kStandardBVH).find("MOTION"));
    const BVHDataPtr empty = Parse(motion + "MOTION\nFrames: 0\nFrame Time: 0.04\n");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->frameCount, 0);
    EXPECT_EQ(empty->valueCount, 0);
}

TEST_F(BVHParser, ValuesBeyondTheAnnouncedFramesAreCountedNotStored)
{
    const BVHDataPtr data = Parse(Replace(kStandardBVH, "Frames: 2", "Frames: 1"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->valueCount, 24);
    EXPECT_EQ(data->values[11], 90.0);

    const BVHDataPtr negative = Parse(Replace(kStandardBVH, "Frames: 2", "Frames: -5"));
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->frameCount, -5);
    EXPECT_EQ(negative->valueCount, 24);
    EXPECT_EQ(negative->values, nullptr);

    // An absurd count allocates nothing by itself.
    const BVHDataPtr absurd = Parse(Replace(kStandardBVH, "Frames: 2", "Frames: 99999999999"));
    ASSERT_TRUE(absurd);
    EXPECT_EQ(absurd->frameCount, 2147483647);
    EXPECT_LE(absurd->valueCapacity, 1024);
}

TEST_F(BVHParser, MoreThanTwentyChildrenAreCountedNotLinked)
{
    std::string children;
    for (int i = 0; i < 23; ++i)
        children += "JOINT J" + std::to_string(i) + " { OFFSET 0 0 0 CHANNELS 3 Xrotation Yrotation Zrotation }\n";
    const std::string text = "HIERARCHY\nROOT Hips {\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n"
        + children + "}\nMOTION\nFrames: 0\nFrame Time: 0.04\n";
    const BVHDataPtr data = Parse(text);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->firstJoint->childCount, BVH_MAX_CHILDREN);
    EXPECT_EQ(data->firstJoint->droppedChildren, 3);
    EXPECT_EQ(data->jointCount, 24);
    EXPECT_EQ(data->channelCount, 72);
}

TEST_F(BVHParser, DeepNestingFailsWithoutExhaustingTheStack)
{
    for (int depth : { BVH_MAX_DEPTH - 1, 20000 }) {
        std::string text = "HIERARCHY\n";
        for (int i = 0; i < depth; ++i)
            text += "JOINT J{OFFSET 0 0 0 CHANNELS 3 Xrotation Yrotation Zrotation\n";
        text += "End Site{OFFSET 0 0 0}";
        text += std::string(depth, '}');
        text += "\nMOTION\nFrames: 0\nFrame Time: 0.04\n";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const BVHDataPtr data = Parse(text);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(static_cast<bool>(data), depth < BVH_MAX_DEPTH) << depth;
    }
}

TEST_F(BVHParser, NumbersReadTheSameUnderACommaLocale)
{
    const char* commaLocale = nullptr;
    for (const char* candidate : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8" }) {
        if (std::setlocale(LC_ALL, candidate)) {
            commaLocale = candidate;
            break;
        }
    }
    if (!commaLocale)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const BVHDataPtr data = Parse(kStandardBVH);
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->secondsPerFrame, 0.0333333);
    EXPECT_EQ(Joints(*data)[3]->offset[2], 0.5);
}

TEST(BVHRecognizers, ConstructorsAreExported)
{
    for (const char* name : { "BVHLexerNew", "BVHLexerNewSSD", "BVHParserNew", "BVHParserNewSSD", "HTRLexerNew",
             "HTRLexerNewSSD", "HTRParserNew", "HTRParserNewSSD" }) {
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
    }
}

TEST_F(BVHParser, LongMotionBlockIsReadWhole)
{
    const std::string motion = std::string(kStandardBVH).substr(0, std::string(kStandardBVH).find("MOTION"));
    std::string text = motion + "MOTION\nFrames: 3000\nFrame Time: 0.01\n";
    for (int value = 0; value < 3000 * 12; ++value)
        text += std::to_string(value) + ((value % 12 == 11) ? "\n" : " ");
    const BVHDataPtr data = Parse(text);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->valueCount, 36000);
    for (int value = 0; value < 36000; value += 997)
        EXPECT_EQ(data->values[value], value);
    EXPECT_EQ(data->values[35999], 35999.0);
}
